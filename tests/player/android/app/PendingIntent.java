package android.app;

import android.content.Context;
import android.content.Device;
import android.content.Intent;

public final class PendingIntent
{
    public static final int FLAG_UPDATE_CURRENT = 0x08000000;

    private enum Kind { ACTIVITY, SERVICE, BROADCAST }

    private final Kind kind;
    private final Intent intent;

    private PendingIntent(Context context, Kind kind, Intent intent)
    {
        if (context == null || intent == null) {
            throw new NullPointerException();
        }
        this.kind = kind;
        this.intent = intent;
    }

    public static PendingIntent getActivity(Context context, int requestCode, Intent intent, int flags)
    {
        return new PendingIntent(context, Kind.ACTIVITY, intent);
    }

    public static PendingIntent getService(Context context, int requestCode, Intent intent, int flags)
    {
        return new PendingIntent(context, Kind.SERVICE, intent);
    }

    public static PendingIntent getBroadcast(Context context, int requestCode, Intent intent, int flags)
    {
        return new PendingIntent(context, Kind.BROADCAST, intent);
    }

    // The user taps what holds it.
    public void send()
    {
        switch (kind) {
        case ACTIVITY -> Device.get().activityStarted(intent);
        case SERVICE -> Device.get().startService(intent, false, true);
        case BROADCAST -> Device.get().broadcast(intent);
        }
    }

    // The user taps what holds it, and the sender adds extras (the lock screen adds the key it sends).
    public void send(android.view.KeyEvent key)
    {
        if (kind != Kind.BROADCAST) {
            throw new IllegalStateException("only a broadcast carries a key here");
        }
        Device.get().broadcast(intent.putExtra(Intent.EXTRA_KEY_EVENT, key));
    }

    // Stand-in only.
    public Intent intent()
    {
        return intent;
    }

    public boolean startsActivity()
    {
        return kind == Kind.ACTIVITY;
    }

    public boolean startsService()
    {
        return kind == Kind.SERVICE;
    }
}
