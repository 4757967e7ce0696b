package android.view;

import android.content.Context;

public class View
{
    public static final int NO_ID = -1;
    public static final int VISIBLE = 0;
    public static final int GONE = 8;

    public static final int SYSTEM_UI_FLAG_LAYOUT_STABLE = 0x100;
    public static final int SYSTEM_UI_FLAG_LAYOUT_HIDE_NAVIGATION = 0x200;
    public static final int SYSTEM_UI_FLAG_LAYOUT_FULLSCREEN = 0x400;

    public interface OnClickListener
    {
        void onClick(View v);
    }

    public interface OnApplyWindowInsetsListener
    {
        WindowInsets onApplyWindowInsets(View v, WindowInsets insets);
    }

    private final Context context;
    private int id = NO_ID;
    private int visibility = VISIBLE;
    private boolean enabled = true;
    private int backgroundColor;
    private OnClickListener clickListener;
    private OnApplyWindowInsetsListener insetsListener;
    private int systemUiVisibility;
    private int paddingLeft;
    private int paddingTop;
    private int paddingRight;
    private int paddingBottom;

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

    public void setPadding(int left, int top, int right, int bottom)
    {
        paddingLeft = left;
        paddingTop = top;
        paddingRight = right;
        paddingBottom = bottom;
    }

    public int getPaddingLeft()
    {
        return paddingLeft;
    }

    public int getPaddingTop()
    {
        return paddingTop;
    }

    public int getPaddingRight()
    {
        return paddingRight;
    }

    public int getPaddingBottom()
    {
        return paddingBottom;
    }

    public void setOnApplyWindowInsetsListener(OnApplyWindowInsetsListener listener)
    {
        android.os.Build.requireLevel(20, "View.setOnApplyWindowInsetsListener");
        insetsListener = listener;
    }

    // The system tells the view tree the size of the bars and the cutout (at the start, on rotation).
    public final void dispatchApplyWindowInsets(WindowInsets insets)
    {
        if (insetsListener != null) {
            insetsListener.onApplyWindowInsets(this, insets);
        }
    }

    public final boolean hasInsetsListener()
    {
        return insetsListener != null;
    }

    public void setSystemUiVisibility(int visibility)
    {
        android.os.Build.requireLevel(11, "View.setSystemUiVisibility");
        systemUiVisibility = visibility;
    }

    public int getSystemUiVisibility()
    {
        return systemUiVisibility;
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
