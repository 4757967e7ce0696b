package android.view;

import android.content.Context;

// An activity's window: only its decor view, whose system UI flags say whether the content is laid out behind
// the system bars.
public class Window
{
    private final View decor;

    public Window(Context context)
    {
        decor = new View(context);
    }

    public View getDecorView()
    {
        return decor;
    }
}
