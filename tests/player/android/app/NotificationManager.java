package android.app;

import android.os.Build;

import java.util.HashMap;
import java.util.Map;
import java.util.TreeMap;

// The notifications on screen by number; from API 26 one on a channel that does not exist is not shown (the
// system logs it), nor from API 33 (target 33) one posted without the POST_NOTIFICATIONS permission, unless it
// belongs to a media session: the stand-in makes both a failure.
public class NotificationManager
{
    public static final int IMPORTANCE_LOW = 2;

    private final Map<Integer, Notification> shown = new TreeMap<>();
    private final Map<String, NotificationChannel> channels = new HashMap<>();

    public void notify(int id, Notification notification)
    {
        if (Build.VERSION.SDK_INT >= 26
            && (notification.channelId() == null || !channels.containsKey(notification.channelId()))) {
            throw new IllegalArgumentException("invalid channel for notification: " + notification.channelId());
        }
        boolean media = notification.style() instanceof Notification.MediaStyle
            && ((Notification.MediaStyle) notification.style()).token() != null;
        if (Build.ruleHolds(33) && !media && !android.content.Device.get().isGranted("android.permission.POST_NOTIFICATIONS")) {
            throw new SecurityException("notification " + id + " posted without the POST_NOTIFICATIONS permission");
        }
        shown.put(id, notification);
    }

    public void cancel(int id)
    {
        shown.remove(id);
    }

    public void createNotificationChannel(NotificationChannel channel)
    {
        Build.requireLevel(26, "NotificationManager.createNotificationChannel");
        channels.put(channel.getId(), channel);
    }

    // What the test sees.

    public Map<Integer, Notification> shown()
    {
        return shown;
    }

    public NotificationChannel channel(String id)
    {
        return channels.get(id);
    }
}
