package android.widget;

import android.content.Context;

public abstract class AbsListView extends AdapterView
{
    private int scrolledTo = -1;

    public AbsListView(Context context)
    {
        super(context);
    }

    public void smoothScrollToPosition(int position)
    {
        scrolledTo = position;
    }

    public final int scrolledTo()
    {
        return scrolledTo;
    }
}
