package android.os;

import java.util.ArrayList;
import java.util.List;

// The main thread's message queue, turned by the test: settle() runs what is posted for now (and what that
// posts for now), leaving delayed messages; tick() runs everything queued, whatever its delay.
public class Handler
{
    private static final class Message
    {
        final Runnable r;
        final boolean delayed;

        Message(Runnable r, boolean delayed)
        {
            this.r = r;
            this.delayed = delayed;
        }
    }

    private static final List<Message> queue = new ArrayList<>();

    public Handler()
    {
    }

    public final boolean post(Runnable r)
    {
        queue.add(new Message(r, false));
        return true;
    }

    public final boolean postDelayed(Runnable r, long delayMillis)
    {
        queue.add(new Message(r, delayMillis > 0));
        return true;
    }

    public final void removeCallbacks(Runnable r)
    {
        queue.removeIf(item -> item.r == r);
    }

    public static int pending()
    {
        return queue.size();
    }

    public static void tick()
    {
        List<Message> due = new ArrayList<>(queue);
        queue.clear();
        for (Message m : due) {
            m.r.run();
        }
    }

    public static void settle()
    {
        for (int rounds = 0; rounds < 1000; ++rounds) {
            Message next = null;
            for (Message m : queue) {
                if (!m.delayed) {
                    next = m;
                    break;
                }
            }
            if (next == null) {
                return;
            }
            queue.remove(next);
            next.r.run();
        }
        throw new IllegalStateException("the main thread's queue never empties");
    }

    public static void clear()
    {
        queue.clear();
    }
}
