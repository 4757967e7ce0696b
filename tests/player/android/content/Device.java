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
    // From API 31 an app out of sight may start a foreground service only for the user's own doing: a tap on
    // its notification, a media button or the system's media controls (the system allows it for a while then).
    private boolean userAction;
    private Service startingForeground;
    // Permissions granted at run time (API 23), what the app asked for, and the user's answer to come.
    private final Set<String> granted = new java.util.HashSet<>();
    private final List<String> requests = new ArrayList<>();
    private boolean grantRequests;
    // What the system refused the app, whether or not the app caught it.
    private final List<String> refusals = new ArrayList<>();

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
        userAction = false;
        startingForeground = null;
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
    // start one (a PendingIntent of its notification may), and one started for the foreground must go there;
    // from API 31 (and target 31) out of sight it may start one for the foreground only for the user's doing.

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
        if (foreground && !mayStartForeground()) {
            throw refuse(new android.app.ForegroundServiceStartNotAllowedException(
                "startForegroundService() not allowed due to mAllowStartForeground false: service " + intent));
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
            startingForeground = foreground ? started : null;
            try {
                started.onStartCommand(intent, 0, ++startId);
            } finally {
                startingForeground = null;
            }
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

    public boolean inSight()
    {
        return visibleActivities > 0;
    }

    // The user's doing out of sight (a tap on the notification, a media button, the system's media controls):
    // what it starts runs now, with the allowance the system gives for it, which ends with it.
    public void userAction(Runnable action)
    {
        boolean before = userAction;
        userAction = true;
        try {
            action.run();
            Handler.settle();
        } finally {
            userAction = before;
        }
    }

    public boolean mayStartForeground()
    {
        return !Build.ruleHolds(31) || visibleActivities > 0 || userAction;
    }

    // A service may go into the foreground in the onStartCommand of a start for the foreground, and otherwise
    // when a foreground service could be started now.
    public boolean mayStartForeground(Service asking)
    {
        return asking == startingForeground || mayStartForeground();
    }

    public <T extends RuntimeException> T refuse(T refusal)
    {
        refusals.add(refusal.getMessage());
        return refusal;
    }

    public List<String> refusals()
    {
        return refusals;
    }

    // Runtime permissions (API 23).

    public boolean declares(String permission)
    {
        return permissions.contains(permission);
    }

    public boolean isGranted(String permission)
    {
        return Build.VERSION.SDK_INT < 23 ? permissions.contains(permission) : granted.contains(permission);
    }

    // How the user will answer the next requests.
    public void answerRequests(boolean grant)
    {
        grantRequests = grant;
    }

    public void requestPermissions(String[] asked)
    {
        for (String permission : asked) {
            requests.add(permission);
            // an undeclared permission is refused without asking
            if (grantRequests && permissions.contains(permission)) {
                granted.add(permission);
            }
        }
    }

    public List<String> permissionRequests()
    {
        return requests;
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
        public boolean getBoolean(String key, boolean defValue)
        {
            Object value = values.get(key);
            return value == null ? defValue : (Boolean) value;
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
        public Editor putBoolean(String key, boolean value)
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
