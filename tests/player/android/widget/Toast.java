package android.widget;

import android.content.Context;

import java.util.ArrayList;
import java.util.List;

// Notices: every text shown, in order, and the one on screen now (a cancelled one leaves the screen).
public class Toast
{
    public static final int LENGTH_SHORT = 0;
    public static final int LENGTH_LONG = 1;

    private static final List<String> shown = new ArrayList<>();
    private static Toast onScreen;

    private final CharSequence text;

    private Toast(CharSequence text)
    {
        this.text = text;
    }

    public static Toast makeText(Context context, CharSequence text, int duration)
    {
        if (context == null) {
            throw new NullPointerException("context");
        }
        return new Toast(text);
    }

    public void show()
    {
        shown.add(text.toString());
        onScreen = this;
    }

    public void cancel()
    {
        if (onScreen == this) {
            onScreen = null;
        }
    }

    public static List<String> shown()
    {
        return shown;
    }

    public static String onScreen()
    {
        return onScreen == null ? null : onScreen.text.toString();
    }
}
