package android.app;

import android.os.Build;

public final class NotificationChannel
{
    private final String id;
    private final CharSequence name;
    private final int importance;
    private boolean showBadge = true;

    public NotificationChannel(String id, CharSequence name, int importance)
    {
        Build.requireLevel(26, "NotificationChannel");
        this.id = id;
        this.name = name;
        this.importance = importance;
    }

    public void setShowBadge(boolean showBadge)
    {
        this.showBadge = showBadge;
    }

    public String getId()
    {
        return id;
    }

    public CharSequence getName()
    {
        return name;
    }

    public int getImportance()
    {
        return importance;
    }

    public boolean canShowBadge()
    {
        return showBadge;
    }
}
