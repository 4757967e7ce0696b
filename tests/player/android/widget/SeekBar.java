package android.widget;

import android.content.Context;

public class SeekBar extends AbsSeekBar
{
    public interface OnSeekBarChangeListener
    {
        void onProgressChanged(SeekBar seekBar, int progress, boolean fromUser);

        void onStartTrackingTouch(SeekBar seekBar);

        void onStopTrackingTouch(SeekBar seekBar);
    }

    private OnSeekBarChangeListener listener;

    public SeekBar(Context context)
    {
        super(context);
    }

    public void setOnSeekBarChangeListener(OnSeekBarChangeListener l)
    {
        listener = l;
    }

    // A finger that takes the thumb, moves it to progress and lets go; a disabled bar ignores it.
    public void drag(int progress)
    {
        if (!isEnabled()) {
            return;
        }
        if (listener != null) {
            listener.onStartTrackingTouch(this);
        }
        setProgress(progress, true);
        if (listener != null) {
            listener.onStopTrackingTouch(this);
        }
    }

    @Override
    void onProgressRefresh(boolean fromUser)
    {
        if (listener != null) {
            listener.onProgressChanged(this, getProgress(), fromUser);
        }
    }
}
