package android.view;

import android.graphics.Insets;
import android.os.Build;

// What the system bars (status bar, navigation bar) and a display cutout take of the window, side by side. As on
// Android, the system window insets are the bars' alone from API 30 (the cutout is asked for apart), and the
// cutout exists from API 28.
public final class WindowInsets
{
    public static final class Type
    {
        private Type()
        {
        }

        public static int systemBars()
        {
            Build.requireLevel(30, "WindowInsets.Type.systemBars");
            return 1 | 2 | 4;
        }

        public static int displayCutout()
        {
            Build.requireLevel(30, "WindowInsets.Type.displayCutout");
            return 1 << 7;
        }
    }

    private final Insets bars;
    private final Insets cutout;

    // Stand-in only.
    public WindowInsets(Insets bars, Insets cutout)
    {
        this.bars = bars;
        this.cutout = cutout;
    }

    public int getSystemWindowInsetLeft()
    {
        return systemWindow().left;
    }

    public int getSystemWindowInsetTop()
    {
        return systemWindow().top;
    }

    public int getSystemWindowInsetRight()
    {
        return systemWindow().right;
    }

    public int getSystemWindowInsetBottom()
    {
        return systemWindow().bottom;
    }

    private Insets systemWindow()
    {
        Build.requireLevel(20, "WindowInsets.getSystemWindowInset*");
        return bars;
    }

    public DisplayCutout getDisplayCutout()
    {
        Build.requireLevel(28, "WindowInsets.getDisplayCutout");
        return cutout.equals(Insets.NONE) ? null : new DisplayCutout(cutout.left, cutout.top, cutout.right, cutout.bottom);
    }

    public Insets getInsets(int typeMask)
    {
        Build.requireLevel(30, "WindowInsets.getInsets");
        Insets result = Insets.NONE;
        if ((typeMask & Type.systemBars()) != 0) {
            result = Insets.max(result, bars);
        }
        if ((typeMask & Type.displayCutout()) != 0) {
            result = Insets.max(result, cutout);
        }
        return result;
    }
}
