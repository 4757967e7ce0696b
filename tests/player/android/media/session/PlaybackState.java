package android.media.session;

import android.os.Build;

public final class PlaybackState
{
    public static final long ACTION_STOP = 1;
    public static final long ACTION_PAUSE = 2;
    public static final long ACTION_PLAY = 4;
    public static final long ACTION_SKIP_TO_PREVIOUS = 16;
    public static final long ACTION_SKIP_TO_NEXT = 32;
    public static final long ACTION_SEEK_TO = 256;
    public static final long ACTION_PLAY_PAUSE = 512;
    public static final int STATE_STOPPED = 1;
    public static final int STATE_PAUSED = 2;
    public static final int STATE_PLAYING = 3;

    public static final class Builder
    {
        private long actions;
        private int state;
        private long position;
        private float speed;

        public Builder()
        {
            Build.requireLevel(21, "PlaybackState.Builder");
        }

        public Builder setActions(long actions)
        {
            this.actions = actions;
            return this;
        }

        public Builder setState(int state, long position, float playbackSpeed)
        {
            this.state = state;
            this.position = position;
            this.speed = playbackSpeed;
            return this;
        }

        public PlaybackState build()
        {
            return new PlaybackState(this);
        }
    }

    private final long actions;
    private final int state;
    private final long position;
    private final float speed;

    private PlaybackState(Builder b)
    {
        actions = b.actions;
        state = b.state;
        position = b.position;
        speed = b.speed;
    }

    public long getActions()
    {
        return actions;
    }

    public int getState()
    {
        return state;
    }

    public long getPosition()
    {
        return position;
    }

    public float getPlaybackSpeed()
    {
        return speed;
    }
}
