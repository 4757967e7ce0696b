package android.media.session;

import android.content.Context;
import android.content.Intent;
import android.os.Build;
import android.view.KeyEvent;

import java.util.ArrayList;
import java.util.List;

// The media session (API 21): the system gives the media buttons to the active session, whose callback turns
// them into transport controls as the framework's own Callback.onMediaButtonEvent does.
public final class MediaSession
{
    public static final int FLAG_HANDLES_MEDIA_BUTTONS = 1;
    public static final int FLAG_HANDLES_TRANSPORT_CONTROLS = 2;

    public static final class Token
    {
        private final MediaSession session;

        Token(MediaSession session)
        {
            this.session = session;
        }

        public MediaSession session()
        {
            return session;
        }
    }

    public abstract static class Callback
    {
        private MediaSession session;

        public Callback()
        {
            Build.requireLevel(21, "MediaSession.Callback");
        }

        public boolean onMediaButtonEvent(Intent mediaButtonIntent)
        {
            if (session == null || !Intent.ACTION_MEDIA_BUTTON.equals(mediaButtonIntent.getAction())) {
                return false;
            }
            KeyEvent event = mediaButtonIntent.getParcelableExtra(Intent.EXTRA_KEY_EVENT);
            if (event == null || event.getAction() != KeyEvent.ACTION_DOWN) {
                return false;
            }
            PlaybackState state = session.state;
            long actions = state == null ? 0 : state.getActions();
            switch (event.getKeyCode()) {
            case KeyEvent.KEYCODE_MEDIA_PLAY -> {
                if ((actions & PlaybackState.ACTION_PLAY) != 0) {
                    onPlay();
                    return true;
                }
            }
            case KeyEvent.KEYCODE_MEDIA_PAUSE -> {
                if ((actions & PlaybackState.ACTION_PAUSE) != 0) {
                    onPause();
                    return true;
                }
            }
            case KeyEvent.KEYCODE_MEDIA_NEXT -> {
                if ((actions & PlaybackState.ACTION_SKIP_TO_NEXT) != 0) {
                    onSkipToNext();
                    return true;
                }
            }
            case KeyEvent.KEYCODE_MEDIA_PREVIOUS -> {
                if ((actions & PlaybackState.ACTION_SKIP_TO_PREVIOUS) != 0) {
                    onSkipToPrevious();
                    return true;
                }
            }
            case KeyEvent.KEYCODE_MEDIA_STOP -> {
                if ((actions & PlaybackState.ACTION_STOP) != 0) {
                    onStop();
                    return true;
                }
            }
            case KeyEvent.KEYCODE_MEDIA_PLAY_PAUSE, KeyEvent.KEYCODE_HEADSETHOOK -> {
                boolean playing = state != null && state.getState() == PlaybackState.STATE_PLAYING;
                boolean canPlay = (actions & (PlaybackState.ACTION_PLAY_PAUSE | PlaybackState.ACTION_PLAY)) != 0;
                boolean canPause = (actions & (PlaybackState.ACTION_PLAY_PAUSE | PlaybackState.ACTION_PAUSE)) != 0;
                if (playing && canPause) {
                    onPause();
                    return true;
                }
                if (!playing && canPlay) {
                    onPlay();
                    return true;
                }
            }
            default -> {
            }
            }
            return false;
        }

        public void onPlay()
        {
        }

        public void onPause()
        {
        }

        public void onSkipToNext()
        {
        }

        public void onSkipToPrevious()
        {
        }

        public void onStop()
        {
        }

        public void onSeekTo(long pos)
        {
        }
    }

    private static final List<MediaSession> sessions = new ArrayList<>();

    private final Token token = new Token(this);
    private Callback callback;
    private int flags;
    private boolean active;
    private boolean released;
    private PlaybackState state;
    private android.media.MediaMetadata metadata;

    public MediaSession(Context context, String tag)
    {
        Build.requireLevel(21, "MediaSession");
        if (context == null || tag == null) {
            throw new IllegalArgumentException("context and tag may not be null");
        }
        sessions.add(this);
    }

    public void setCallback(Callback callback)
    {
        this.callback = callback;
        if (callback != null) {
            callback.session = this;
        }
    }

    public void setFlags(int flags)
    {
        this.flags = flags;
    }

    public void setActive(boolean active)
    {
        this.active = active;
    }

    public boolean isActive()
    {
        return active;
    }

    public void setPlaybackState(PlaybackState state)
    {
        this.state = state;
    }

    public void setMetadata(android.media.MediaMetadata metadata)
    {
        this.metadata = metadata;
    }

    public Token getSessionToken()
    {
        return token;
    }

    public void release()
    {
        released = true;
        active = false;
        sessions.remove(this);
    }

    // What the system does and the test sees.

    public static List<MediaSession> sessions()
    {
        return sessions;
    }

    // A media button goes to the active session that handles them; false when none takes it. The system lets
    // the app start a foreground service for it, even out of sight.
    public static boolean dispatchMediaButton(Intent intent)
    {
        for (MediaSession session : sessions) {
            if (session.active && !session.released && (session.flags & FLAG_HANDLES_MEDIA_BUTTONS) != 0
                && session.callback != null) {
                android.content.Device.get().userAction(() -> session.callback.onMediaButtonEvent(intent));
                return true;
            }
        }
        return false;
    }

    // The seek bar of the system's media controls, offered only when the session allows seeking.
    public boolean seekFromControls(long position)
    {
        if (!active || callback == null || state == null || (state.getActions() & PlaybackState.ACTION_SEEK_TO) == 0) {
            return false;
        }
        android.content.Device.get().userAction(() -> callback.onSeekTo(position));
        return true;
    }

    public PlaybackState state()
    {
        return state;
    }

    public android.media.MediaMetadata metadata()
    {
        return metadata;
    }

    public Callback callback()
    {
        return callback;
    }
}
