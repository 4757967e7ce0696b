package android.content;

import android.app.Application;
import android.app.NotificationManager;
import android.app.Service;
import android.content.res.AssetManager;
import android.content.res.Resources;
import android.media.AudioManager;
import android.os.Build;
import android.os.Handler;

import java.util.ArrayList;
import java.util.HashMap;
import java.util.List;
import java.util.Map;
import java.util.Set;

// Stand-in only, no Android class: the phone and the app's process as the system keeps them. The test sets it
// up with the built app; restartProcess() is a process killed and started again (only the preferences stay).
public final class Device
{
    private static Device current;

    private final AssetManager assets;
    private final Resources resources;
    private final CharSequence label;
    private final Set<String> permissions;
    private final Map<String, Preferences> preferences = new HashMap<>();
    private AudioManager audio;
    private NotificationManager notifications;
    private Application application;
    private final List<BroadcastReceiver> receivers = new ArrayList<>();
    private final List<IntentFilter> filters = new ArrayList<>();
    private Service service;
    private int startId;
    private int visibleActivities;
    private final List<Intent> activityStarts = new ArrayList<>();

    public Device(AssetManager assets, Resources resources, CharSequence label, Set<String> permissions)
    {
        this.assets = assets;
        this.resources = resources;
        this.label = label;
        this.permissions = permissions;
        current = this;
        restartProcess();
    }

    public static Device get()
    {
        return current;
    }

    public void restartProcess()
    {
        audio = new AudioManager();
        notifications = new NotificationManager();
        application = new Application();
        receivers.clear();
        filters.clear();
        service = null;
        visibleActivities = 0;
        Handler.clear();
    }

    public AssetManager assets()
    {
        return assets;
    }

    public Resources resources()
    {
        return resources;
    }

    public CharSequence label()
    {
        return label;
    }

    public Application application()
    {
        return application;
    }

    public AudioManager audio()
    {
        return audio;
    }

    public NotificationManager notifications()
    {
        return notifications;
    }

    public Object systemService(String name)
    {
        return switch (name) {
        case Context.AUDIO_SERVICE -> audio;
        case Context.NOTIFICATION_SERVICE -> notifications;
        default -> null;
        };
    }

    public void requirePermission(String permission, String what)
    {
        if (!permissions.contains(permission)) {
            throw new SecurityException(what + " needs the permission " + permission);
        }
    }

    public SharedPreferences preferences(String name)
    {
        return preferences.computeIfAbsent(name, key -> new Preferences());
    }

    // Broadcasts: registered receivers and the system's own.

    public void register(BroadcastReceiver receiver, IntentFilter filter)
    {
        if (receivers.contains(receiver)) {
            throw new IllegalStateException("receiver registered twice");
        }
        receivers.add(receiver);
        filters.add(filter);
    }

    public void unregister(BroadcastReceiver receiver)
    {
        int at = receivers.indexOf(receiver);
        if (at < 0) {
            throw new IllegalArgumentException("Receiver not registered: " + receiver);
        }
        receivers.remove(at);
        filters.remove(at);
    }

    public int receiversFor(String action)
    {
        int count = 0;
        for (IntentFilter filter : filters) {
            count += filter.matchAction(action) ? 1 : 0;
        }
        return count;
    }

    // An explicit intent goes to the manifest's receiver it names, a new instance each time as Android makes it.
    public void broadcast(Intent intent)
    {
        Class<?> cls = intent.component();
        if (cls != null) {
            try {
                ((BroadcastReceiver) cls.getConstructor().newInstance()).onReceive(application, intent);
            } catch (ReflectiveOperationException e) {
                throw new IllegalStateException(e);
            }
            return;
        }
        for (int i = 0; i < receivers.size(); ++i) {
            if (filters.get(i).matchAction(intent.getAction())) {
                receivers.get(i).onReceive(application, intent);
            }
        }
    }

    // Services: started on the main thread's queue, as Android does; from API 26 an app out of sight may not
    // start one (a PendingIntent of its notification may), and one started for the foreground must go there.

    public ComponentName startService(Intent intent, boolean foreground, boolean fromPendingIntent)
    {
        Class<?> cls = intent.component();
        if (cls == null || !Service.class.isAssignableFrom(cls)) {
            throw new IllegalArgumentException("Service Intent must be explicit: " + intent);
        }
        if (!foreground && !fromPendingIntent && Build.VERSION.SDK_INT >= 26 && visibleActivities == 0
            && service == null) {
            throw new IllegalStateException("Not allowed to start service " + intent + ": app is in background");
        }
        new Handler().post(() -> {
            try {
                if (service == null) {
                    service = (Service) cls.getConstructor().newInstance();
                    service.performCreate();
                }
            } catch (ReflectiveOperationException e) {
                throw new IllegalStateException(e);
            }
            Service started = service;
            int calls = started.foregroundCalls();
            started.onStartCommand(intent, 0, ++startId);
            if (foreground && started.foregroundCalls() == calls) {
                throw new IllegalStateException(
                    "Context.startForegroundService() did not then call Service.startForeground()");
            }
        });
        return new ComponentName(application, cls);
    }

    public void stopService(Service stopped)
    {
        new Handler().post(() -> {
            if (service == stopped) {
                service = null;
                stopped.performDestroy();
            }
        });
    }

    // The user swipes the app away from the recent apps: its running service hears of it.
    public void removeTask()
    {
        if (service != null) {
            service.onTaskRemoved(new Intent());
        }
    }

    public Service service()
    {
        return service;
    }

    public void activityStarted(Intent intent)
    {
        activityStarts.add(intent);
    }

    public List<Intent> activityStarts()
    {
        return activityStarts;
    }

    public void visible(boolean shown)
    {
        visibleActivities += shown ? 1 : -1;
    }

    private static final class Preferences implements SharedPreferences, SharedPreferences.Editor
    {
        private final Map<String, Object> values = new HashMap<>();
        private final Map<String, Object> pending = new HashMap<>();

        @Override
        public String getString(String key, String defValue)
        {
            Object value = values.get(key);
            return value == null ? defValue : (String) value;
        }

        @Override
        public int getInt(String key, int defValue)
        {
            Object value = values.get(key);
            return value == null ? defValue : (Integer) value;
        }

        @Override
        public Editor edit()
        {
            pending.clear();
            return this;
        }

        @Override
        public Editor putString(String key, String value)
        {
            pending.put(key, value);
            return this;
        }

        @Override
        public Editor putInt(String key, int value)
        {
            pending.put(key, value);
            return this;
        }

        @Override
        public Editor remove(String key)
        {
            pending.put(key, null);
            return this;
        }

        @Override
        public boolean commit()
        {
            for (Map.Entry<String, Object> entry : pending.entrySet()) {
                if (entry.getValue() == null) {
                    values.remove(entry.getKey());
                } else {
                    values.put(entry.getKey(), entry.getValue());
                }
            }
            pending.clear();
            return true;
        }

        @Override
        public void apply()
        {
            commit();
        }
    }
}
