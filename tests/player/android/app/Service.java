package android.app;

import android.content.Context;
import android.content.Device;
import android.content.Intent;
import android.os.Build;
import android.os.IBinder;

// A started service as the system runs it (Device starts and destroys it); startForeground insists on what
// Android insists on: a channel from API 26, the FOREGROUND_SERVICE permission from API 28, the permission of
// its type (media playback) from API 34, and out of sight from API 31 the user's doing (Device).
public abstract class Service extends Context
{
    public static final int START_STICKY = 1;
    public static final int START_NOT_STICKY = 2;

    private boolean called;
    private boolean foreground;
    private int foregroundId;
    private int foregroundCalls;

    public Service()
    {
    }

    public void onCreate()
    {
        called = true;
    }

    public int onStartCommand(Intent intent, int flags, int startId)
    {
        return START_STICKY;
    }

    public void onDestroy()
    {
        called = true;
    }

    public abstract IBinder onBind(Intent intent);

    public void onTaskRemoved(Intent rootIntent)
    {
    }

    public final void startForeground(int id, Notification notification)
    {
        if (id == 0) {
            throw new IllegalArgumentException("startForeground with id 0");
        }
        if (Build.VERSION.SDK_INT >= 28) {
            Device.get().requirePermission("android.permission.FOREGROUND_SERVICE", "startForeground");
        }
        if (Build.ruleHolds(34)) {
            Device.get().requirePermission("android.permission.FOREGROUND_SERVICE_MEDIA_PLAYBACK",
                                           "startForeground of a service of type mediaPlayback");
        }
        if (!foreground && !Device.get().mayStartForeground(this)) {
            throw Device.get().refuse(new ForegroundServiceStartNotAllowedException(
                "startForeground() not allowed due to mAllowStartForeground false: service " + getClass().getName()));
        }
        Device.get().notifications().notify(id, notification);
        foreground = true;
        foregroundId = id;
        ++foregroundCalls;
    }

    public final void stopForeground(boolean removeNotification)
    {
        if (foreground && removeNotification) {
            Device.get().notifications().cancel(foregroundId);
        }
        foreground = false;
    }

    public final void stopSelf()
    {
        Device.get().stopService(this);
    }

    // What the system does and the test sees.

    public final void performCreate()
    {
        called = false;
        onCreate();
        if (!called) {
            throw new IllegalStateException("Service did not call through to super.onCreate()");
        }
    }

    public final void performDestroy()
    {
        called = false;
        onDestroy();
        if (!called) {
            throw new IllegalStateException("Service did not call through to super.onDestroy()");
        }
        if (foreground) {
            Device.get().notifications().cancel(foregroundId);
            foreground = false;
        }
    }

    public final boolean isForeground()
    {
        return foreground;
    }

    // How often the service went into the foreground.
    public final int foregroundCalls()
    {
        return foregroundCalls;
    }
}
