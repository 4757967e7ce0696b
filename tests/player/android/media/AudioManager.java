package android.media;

// The audio focus: who holds it, and a way for the test to take it away or give it back as a call would.
public class AudioManager
{
    public interface OnAudioFocusChangeListener
    {
        void onAudioFocusChange(int focusChange);
    }

    public static final int STREAM_MUSIC = 3;
    public static final int AUDIOFOCUS_GAIN = 1;
    public static final int AUDIOFOCUS_LOSS = -1;
    public static final int AUDIOFOCUS_LOSS_TRANSIENT = -2;
    public static final int AUDIOFOCUS_LOSS_TRANSIENT_CAN_DUCK = -3;
    public static final int AUDIOFOCUS_REQUEST_GRANTED = 1;

    private OnAudioFocusChangeListener holder;
    private int requests;

    public int requestAudioFocus(OnAudioFocusChangeListener l, int streamType, int durationHint)
    {
        holder = l;
        ++requests;
        return AUDIOFOCUS_REQUEST_GRANTED;
    }

    public int abandonAudioFocus(OnAudioFocusChangeListener l)
    {
        if (holder == l) {
            holder = null;
        }
        return AUDIOFOCUS_REQUEST_GRANTED;
    }

    public boolean held()
    {
        return holder != null;
    }

    public int requests()
    {
        return requests;
    }

    // Another app or a call changes the focus of its holder.
    public void change(int focusChange)
    {
        if (holder != null) {
            holder.onAudioFocusChange(focusChange);
        }
    }
}
