package android.media;

import android.os.Build;

import java.util.HashMap;
import java.util.Map;

public final class MediaMetadata
{
    public static final String METADATA_KEY_TITLE = "android.media.metadata.TITLE";
    public static final String METADATA_KEY_ALBUM = "android.media.metadata.ALBUM";
    public static final String METADATA_KEY_ARTIST = "android.media.metadata.ARTIST";
    public static final String METADATA_KEY_DURATION = "android.media.metadata.DURATION";

    public static final class Builder
    {
        private final Map<String, Object> values = new HashMap<>();

        public Builder()
        {
            Build.requireLevel(21, "MediaMetadata.Builder");
        }

        public Builder putString(String key, String value)
        {
            values.put(key, value);
            return this;
        }

        public Builder putLong(String key, long value)
        {
            values.put(key, value);
            return this;
        }

        public MediaMetadata build()
        {
            return new MediaMetadata(values);
        }
    }

    private final Map<String, Object> values;

    private MediaMetadata(Map<String, Object> values)
    {
        this.values = new HashMap<>(values);
    }

    public String getString(String key)
    {
        Object value = values.get(key);
        return value instanceof String ? (String) value : null;
    }

    public long getLong(String key)
    {
        Object value = values.get(key);
        return value instanceof Long ? (Long) value : 0;
    }
}
