package android.widget;

import android.content.Context;
import android.view.View;
import android.view.ViewGroup;

// Shows its empty view instead of itself while its adapter holds nothing, as Android does.
public abstract class AdapterView extends ViewGroup
{
    public interface OnItemClickListener
    {
        void onItemClick(AdapterView parent, View view, int position, long id);
    }

    Adapter adapter;
    private View emptyView;
    private OnItemClickListener itemClickListener;

    public AdapterView(Context context)
    {
        super(context);
    }

    public void setEmptyView(View emptyView)
    {
        this.emptyView = emptyView;
        updateEmptyStatus();
    }

    public View getEmptyView()
    {
        return emptyView;
    }

    public void setOnItemClickListener(OnItemClickListener listener)
    {
        itemClickListener = listener;
    }

    public Adapter getAdapter()
    {
        return adapter;
    }

    public boolean performItemClick(View view, int position, long id)
    {
        if (itemClickListener == null) {
            return false;
        }
        itemClickListener.onItemClick(this, view, position, id);
        return true;
    }

    void updateEmptyStatus()
    {
        boolean empty = adapter == null || adapter.getCount() == 0;
        if (emptyView != null) {
            emptyView.setVisibility(empty ? VISIBLE : GONE);
        }
        setVisibility(empty && emptyView != null ? GONE : VISIBLE);
    }
}
