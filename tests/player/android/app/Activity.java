package android.app;

import android.content.Context;
import android.content.res.AssetManager;
import android.content.res.Resources;
import android.media.AudioManager;
import android.os.Bundle;
import android.view.LayoutInflater;
import android.view.View;

// The lifecycle as the system drives it: attach, then performCreate and performDestroy, each of which insists,
// like Android, that the activity called through to its super class.
public class Activity extends Context
{
    private AssetManager assets;
    private Resources resources;
    private AudioManager audio;
    private CharSequence title;
    private View content;
    private int volumeControlStream = Integer.MIN_VALUE;
    private boolean called;
    private boolean destroyed;

    public Activity()
    {
    }

    // What the system gives an activity before creating it: its app's assets and resources and its label.
    public final void attach(AssetManager assets, Resources resources, AudioManager audio, CharSequence label)
    {
        this.assets = assets;
        this.audio = audio;
        this.resources = resources;
        this.title = label;
    }

    public final void performCreate(Bundle state)
    {
        called = false;
        onCreate(state);
        if (!called) {
            throw new IllegalStateException("Activity did not call through to super.onCreate()");
        }
    }

    public final void performDestroy()
    {
        called = false;
        onDestroy();
        if (!called) {
            throw new IllegalStateException("Activity did not call through to super.onDestroy()");
        }
        destroyed = true;
    }

    public final boolean isDestroyed()
    {
        return destroyed;
    }

    protected void onCreate(Bundle savedInstanceState)
    {
        called = true;
    }

    protected void onDestroy()
    {
        called = true;
    }

    @Override
    public AssetManager getAssets()
    {
        return assets;
    }

    @Override
    public Resources getResources()
    {
        return resources;
    }

    @Override
    public Object getSystemService(String name)
    {
        return AUDIO_SERVICE.equals(name) ? audio : null;
    }

    public void setContentView(int layoutResID)
    {
        content = LayoutInflater.from(this).inflate(layoutResID, null, false);
    }

    public View findViewById(int id)
    {
        return content == null ? null : content.findViewById(id);
    }

    public final View contentView()
    {
        return content;
    }

    public void setTitle(CharSequence title)
    {
        this.title = title;
    }

    public final CharSequence getTitle()
    {
        return title;
    }

    public final void setVolumeControlStream(int streamType)
    {
        volumeControlStream = streamType;
    }

    public final int getVolumeControlStream()
    {
        return volumeControlStream;
    }
}
