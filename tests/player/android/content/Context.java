package android.content;

import android.content.pm.ApplicationInfo;
import android.content.pm.PackageManager;
import android.content.res.AssetManager;
import android.content.res.Resources;

// What every context of the app shares: the process and the device it runs on (Device).
public abstract class Context
{
    public static final String AUDIO_SERVICE = "audio";
    public static final String NOTIFICATION_SERVICE = "notification";
    public static final int MODE_PRIVATE = 0;

    public AssetManager getAssets()
    {
        return Device.get().assets();
    }

    public Resources getResources()
    {
        return Device.get().resources();
    }

    public Object getSystemService(String name)
    {
        return Device.get().systemService(name);
    }

    public final String getString(int resId)
    {
        return getResources().getString(resId);
    }

    public Context getApplicationContext()
    {
        return Device.get().application();
    }

    public ApplicationInfo getApplicationInfo()
    {
        return new ApplicationInfo(Device.get().label());
    }

    public PackageManager getPackageManager()
    {
        return new PackageManager();
    }

    public SharedPreferences getSharedPreferences(String name, int mode)
    {
        return Device.get().preferences(name);
    }

    public Intent registerReceiver(BroadcastReceiver receiver, IntentFilter filter)
    {
        Device.get().register(receiver, filter);
        return null;
    }

    public void unregisterReceiver(BroadcastReceiver receiver)
    {
        Device.get().unregister(receiver);
    }

    public ComponentName startService(Intent service)
    {
        return Device.get().startService(service, false, false);
    }

    public int checkSelfPermission(String permission)
    {
        android.os.Build.requireLevel(23, "Context.checkSelfPermission");
        return Device.get().isGranted(permission) ? 0 : -1;
    }

    public ComponentName startForegroundService(Intent service)
    {
        android.os.Build.requireLevel(26, "Context.startForegroundService");
        return Device.get().startService(service, true, false);
    }
}
