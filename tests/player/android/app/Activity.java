package android.app;

import android.content.Context;
import android.content.Device;
import android.os.Bundle;
import android.view.LayoutInflater;
import android.view.View;

// The lifecycle as the system drives it: attach, then performCreate, performStart, performStop and
// performDestroy, each of which insists, like Android, that the activity called through to its super class.
public class Activity extends Context
{
    private CharSequence title;
    private View content;
    private final android.view.Window window = new android.view.Window(this);
    private int volumeControlStream = Integer.MIN_VALUE;
    private boolean called;
    private boolean started;
    private boolean destroyed;

    public Activity()
    {
    }

    // What the system gives an activity before creating it: its label.
    public final void attach(CharSequence label)
    {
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

    public final void performStart()
    {
        called = false;
        onStart();
        if (!called) {
            throw new IllegalStateException("Activity did not call through to super.onStart()");
        }
        started = true;
        Device.get().visible(true);
    }

    public final void performStop()
    {
        called = false;
        onStop();
        if (!called) {
            throw new IllegalStateException("Activity did not call through to super.onStop()");
        }
        started = false;
        Device.get().visible(false);
    }

    public final void performDestroy()
    {
        if (started) {
            performStop();
        }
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

    protected void onStart()
    {
        called = true;
    }

    protected void onStop()
    {
        called = true;
    }

    protected void onDestroy()
    {
        called = true;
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

    public void requestPermissions(String[] permissions, int requestCode)
    {
        android.os.Build.requireLevel(23, "Activity.requestPermissions");
        Device.get().requestPermissions(permissions);
    }

    public android.view.Window getWindow()
    {
        return window;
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
