package android.widget;

import android.content.Context;

public class ListView extends AbsListView
{
    private int changes;

    public ListView(Context context)
    {
        super(context);
    }

    public void setAdapter(ListAdapter adapter)
    {
        this.adapter = adapter;
        if (adapter instanceof BaseAdapter) {
            ((BaseAdapter) adapter).registerObserver(() -> {
                ++changes;
                updateEmptyStatus();
            });
        }
        updateEmptyStatus();
    }

    // How often the adapter told the list to redraw.
    public final int changes()
    {
        return changes;
    }
}
