package android.content;

import android.content.res.AssetManager;
import android.content.res.Resources;

public abstract class Context
{
    public abstract AssetManager getAssets();

    public abstract Resources getResources();

    public static final String AUDIO_SERVICE = "audio";

    public abstract Object getSystemService(String name);

    public final String getString(int resId)
    {
        return getResources().getString(resId);
    }
}
