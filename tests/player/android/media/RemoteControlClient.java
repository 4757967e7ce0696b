package android.media;

import android.app.PendingIntent;

import java.util.HashMap;
import java.util.Map;

// The lock screen's controls before API 21: what the player tells it, and the intent its buttons send.
public class RemoteControlClient
{
    public static final int PLAYSTATE_STOPPED = 1;
    public static final int PLAYSTATE_PAUSED = 2;
    public static final int PLAYSTATE_PLAYING = 3;
    public static final int FLAG_KEY_MEDIA_PREVIOUS = 1;
    public static final int FLAG_KEY_MEDIA_PLAY = 4;
    public static final int FLAG_KEY_MEDIA_PLAY_PAUSE = 8;
    public static final int FLAG_KEY_MEDIA_PAUSE = 16;
    public static final int FLAG_KEY_MEDIA_STOP = 32;
    public static final int FLAG_KEY_MEDIA_NEXT = 128;
    public static final int METADATA_KEY_ALBUM = 1;
    public static final int METADATA_KEY_TITLE = 7;

    public class MetadataEditor
    {
        private final Map<Integer, String> values = new HashMap<>();
        private boolean applied;

        MetadataEditor(boolean startEmpty)
        {
            if (!startEmpty) {
                values.putAll(metadata);
            }
        }

        public synchronized MetadataEditor putString(int key, String value)
        {
            if (applied) {
                throw new IllegalStateException("Can't edit a previously applied MetadataEditor");
            }
            values.put(key, value);
            return this;
        }

        public synchronized void apply()
        {
            metadata = values;
            applied = true;
        }
    }

    private final PendingIntent mediaButtonIntent;
    private int state;
    private int flags;
    private Map<Integer, String> metadata = new HashMap<>();

    public RemoteControlClient(PendingIntent mediaButtonIntent)
    {
        this.mediaButtonIntent = mediaButtonIntent;
    }

    public void setPlaybackState(int state)
    {
        this.state = state;
    }

    public void setTransportControlFlags(int transportControlFlags)
    {
        flags = transportControlFlags;
    }

    public MetadataEditor editMetadata(boolean startEmpty)
    {
        return new MetadataEditor(startEmpty);
    }

    // What the test sees.

    public int state()
    {
        return state;
    }

    public int flags()
    {
        return flags;
    }

    public String metadata(int key)
    {
        return metadata.get(key);
    }

    public PendingIntent mediaButtonIntent()
    {
        return mediaButtonIntent;
    }
}
