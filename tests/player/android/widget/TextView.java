package android.widget;

import android.content.Context;
import android.graphics.Typeface;
import android.view.View;

public class TextView extends View
{
    private CharSequence text = "";
    private Typeface typeface;

    public TextView(Context context)
    {
        super(context);
    }

    public final void setText(CharSequence text)
    {
        this.text = text == null ? "" : text;
    }

    public final void setText(int resid)
    {
        setText(getContext().getResources().getString(resid));
    }

    public CharSequence getText()
    {
        return text;
    }

    public void setTypeface(Typeface tf)
    {
        typeface = tf;
    }

    public Typeface getTypeface()
    {
        return typeface;
    }
}
