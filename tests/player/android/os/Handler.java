package android.os;

import java.util.ArrayList;
import java.util.List;

// The main thread's message queue, turned by the test: tick() runs what is due now, later posts wait for the
// next tick, whatever their delay.
public class Handler
{
    private static final List<Runnable> queue = new ArrayList<>();

    public Handler()
    {
    }

    public final boolean post(Runnable r)
    {
        queue.add(r);
        return true;
    }

    public final boolean postDelayed(Runnable r, long delayMillis)
    {
        queue.add(r);
        return true;
    }

    public final void removeCallbacks(Runnable r)
    {
        queue.removeIf(item -> item == r);
    }

    public static int pending()
    {
        return queue.size();
    }

    public static void tick()
    {
        List<Runnable> due = new ArrayList<>(queue);
        queue.clear();
        for (Runnable r : due) {
            r.run();
        }
    }
}
