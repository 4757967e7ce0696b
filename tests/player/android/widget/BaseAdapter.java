package android.widget;

import java.util.ArrayList;
import java.util.List;

public abstract class BaseAdapter implements ListAdapter
{
    private final List<Runnable> observers = new ArrayList<>();

    public BaseAdapter()
    {
    }

    void registerObserver(Runnable observer)
    {
        observers.add(observer);
    }

    public void notifyDataSetChanged()
    {
        for (Runnable observer : observers) {
            observer.run();
        }
    }
}
