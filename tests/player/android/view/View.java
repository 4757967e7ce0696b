package android.view;

import android.content.Context;

public class View
{
    public static final int NO_ID = -1;
    public static final int VISIBLE = 0;
    public static final int GONE = 8;

    public interface OnClickListener
    {
        void onClick(View v);
    }

    private final Context context;
    private int id = NO_ID;
    private int visibility = VISIBLE;
    private boolean enabled = true;
    private int backgroundColor;
    private OnClickListener clickListener;

    public View(Context context)
    {
        this.context = context;
    }

    public final Context getContext()
    {
        return context;
    }

    public int getId()
    {
        return id;
    }

    public void setId(int id)
    {
        this.id = id;
    }

    public final View findViewById(int id)
    {
        return id == NO_ID ? null : findViewTraversal(id);
    }

    protected View findViewTraversal(int id)
    {
        return this.id == id ? this : null;
    }

    public void setVisibility(int visibility)
    {
        this.visibility = visibility;
    }

    public int getVisibility()
    {
        return visibility;
    }

    public void setEnabled(boolean enabled)
    {
        this.enabled = enabled;
    }

    public boolean isEnabled()
    {
        return enabled;
    }

    public void setBackgroundColor(int color)
    {
        backgroundColor = color;
    }

    public final int backgroundColor()
    {
        return backgroundColor;
    }

    public void setOnClickListener(OnClickListener l)
    {
        clickListener = l;
    }

    public boolean performClick()
    {
        if (clickListener == null) {
            return false;
        }
        clickListener.onClick(this);
        return true;
    }
}
