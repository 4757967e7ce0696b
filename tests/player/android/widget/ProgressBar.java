package android.widget;

import android.content.Context;
import android.view.View;

// Progress between 0 and its maximum, clamped as Android clamps it.
public class ProgressBar extends View
{
    private int max = 100;
    private int progress;

    public ProgressBar(Context context)
    {
        super(context);
    }

    public synchronized void setMax(int max)
    {
        this.max = Math.max(0, max);
        if (progress > this.max) {
            setProgress(this.max, false);
        }
    }

    public synchronized int getMax()
    {
        return max;
    }

    public synchronized void setProgress(int progress)
    {
        setProgress(progress, false);
    }

    public synchronized int getProgress()
    {
        return progress;
    }

    void setProgress(int progress, boolean fromUser)
    {
        int clamped = Math.max(0, Math.min(max, progress));
        if (clamped != this.progress) {
            this.progress = clamped;
            onProgressRefresh(fromUser);
        }
    }

    void onProgressRefresh(boolean fromUser)
    {
    }
}
