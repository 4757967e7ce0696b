package android.app;

import android.content.Context;
import android.content.Device;
import android.content.Intent;
import android.os.Build;

// From API 31 (and target 31) one made without FLAG_IMMUTABLE or FLAG_MUTABLE is refused, as Android refuses it.
// A tap on what holds it is the user's doing (Device.userAction).
public final class PendingIntent
{
    public static final int FLAG_UPDATE_CURRENT = 0x08000000;
    public static final int FLAG_IMMUTABLE = 0x04000000;
    public static final int FLAG_MUTABLE = 0x02000000;

    private enum Kind { ACTIVITY, SERVICE, FOREGROUND_SERVICE, BROADCAST }

    private final Kind kind;
    private final Intent intent;

    private PendingIntent(Context context, Kind kind, Intent intent, int flags)
    {
        if (context == null || intent == null) {
            throw new NullPointerException();
        }
        if (Build.ruleHolds(31) && (flags & (FLAG_IMMUTABLE | FLAG_MUTABLE)) == 0) {
            throw new IllegalArgumentException("Targeting S+ (version 31 and above) requires that one of "
                                               + "FLAG_IMMUTABLE or FLAG_MUTABLE be specified when creating a PendingIntent.");
        }
        this.kind = kind;
        this.intent = intent;
    }

    public static PendingIntent getActivity(Context context, int requestCode, Intent intent, int flags)
    {
        return new PendingIntent(context, Kind.ACTIVITY, intent, flags);
    }

    public static PendingIntent getService(Context context, int requestCode, Intent intent, int flags)
    {
        return new PendingIntent(context, Kind.SERVICE, intent, flags);
    }

    public static PendingIntent getForegroundService(Context context, int requestCode, Intent intent, int flags)
    {
        Build.requireLevel(26, "PendingIntent.getForegroundService");
        return new PendingIntent(context, Kind.FOREGROUND_SERVICE, intent, flags);
    }

    public static PendingIntent getBroadcast(Context context, int requestCode, Intent intent, int flags)
    {
        return new PendingIntent(context, Kind.BROADCAST, intent, flags);
    }

    // The user taps what holds it.
    public void send()
    {
        Device.get().userAction(() -> {
            switch (kind) {
            case ACTIVITY -> Device.get().activityStarted(intent);
            case SERVICE -> Device.get().startService(intent, false, true);
            case FOREGROUND_SERVICE -> Device.get().startService(intent, true, true);
            case BROADCAST -> Device.get().broadcast(intent);
            }
        });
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
        return kind == Kind.SERVICE || kind == Kind.FOREGROUND_SERVICE;
    }

    public boolean startsForegroundService()
    {
        return kind == Kind.FOREGROUND_SERVICE;
    }
}
