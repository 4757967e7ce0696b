package android.media;

import android.content.ComponentName;

// The audio focus: who holds it, and a way for the test to take it away or give it back as a call would; during
// a call a request is refused, and from API 35 (target 35, and on Android 17, API 37, for every app) so is one
// from an app that is neither in sight nor running a foreground service. Before API 21, the receiver registered
// for the media buttons and the lock screen's remote control client.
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
    public static final int AUDIOFOCUS_REQUEST_FAILED = 0;
    public static final int AUDIOFOCUS_REQUEST_GRANTED = 1;
    public static final String ACTION_AUDIO_BECOMING_NOISY = "android.media.AUDIO_BECOMING_NOISY";

    private OnAudioFocusChangeListener holder;
    private int requests;
    private int refusedOutOfSight;
    private boolean call;
    private ComponentName mediaButtonReceiver;
    private RemoteControlClient remoteControlClient;

    public int requestAudioFocus(OnAudioFocusChangeListener l, int streamType, int durationHint)
    {
        if (call) {
            return AUDIOFOCUS_REQUEST_FAILED;
        }
        if ((android.os.Build.ruleHolds(35) || android.os.Build.VERSION.SDK_INT >= 37) && !android.content.Device.get().inSight()
            && (android.content.Device.get().service() == null || !android.content.Device.get().service().isForeground())) {
            ++refusedOutOfSight;
            android.content.Device.get().refuse(new IllegalStateException(
                "audio focus requested out of sight without a foreground service: AUDIOFOCUS_REQUEST_FAILED"));
            return AUDIOFOCUS_REQUEST_FAILED;
        }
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

    // Requests refused because the app was out of sight without a service in the foreground.
    public int refusedOutOfSight()
    {
        return refusedOutOfSight;
    }

    // Another app or a call changes the focus of its holder.
    public void change(int focusChange)
    {
        if (holder != null) {
            holder.onAudioFocusChange(focusChange);
        }
    }

    // A call starts (the holder loses the focus for a while) or ends (it gets it back).
    public void call(boolean active)
    {
        call = active;
        change(active ? AUDIOFOCUS_LOSS_TRANSIENT : AUDIOFOCUS_GAIN);
    }

    public void registerMediaButtonEventReceiver(ComponentName eventReceiver)
    {
        mediaButtonReceiver = eventReceiver;
    }

    public void unregisterMediaButtonEventReceiver(ComponentName eventReceiver)
    {
        if (eventReceiver != null && eventReceiver.equals(mediaButtonReceiver)) {
            mediaButtonReceiver = null;
        }
    }

    public ComponentName mediaButtonReceiver()
    {
        return mediaButtonReceiver;
    }

    public void registerRemoteControlClient(RemoteControlClient client)
    {
        remoteControlClient = client;
    }

    public void unregisterRemoteControlClient(RemoteControlClient client)
    {
        if (client == remoteControlClient) {
            remoteControlClient = null;
        }
    }

    public RemoteControlClient remoteControlClient()
    {
        return remoteControlClient;
    }
}
