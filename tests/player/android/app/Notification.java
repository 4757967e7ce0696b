package android.app;

import android.content.Context;
import android.media.session.MediaSession;
import android.os.Build;

import java.util.ArrayList;
import java.util.List;

public class Notification
{
    public static final int VISIBILITY_PUBLIC = 1;

    public static class Action
    {
        public int icon;
        public CharSequence title;
        public PendingIntent actionIntent;

        Action(int icon, CharSequence title, PendingIntent intent)
        {
            this.icon = icon;
            this.title = title;
            this.actionIntent = intent;
        }
    }

    public abstract static class Style
    {
    }

    public static class MediaStyle extends Style
    {
        private MediaSession.Token token;
        private int[] compact = new int[0];

        public MediaStyle()
        {
            Build.requireLevel(21, "Notification.MediaStyle");
        }

        public MediaStyle setMediaSession(MediaSession.Token token)
        {
            this.token = token;
            return this;
        }

        public MediaStyle setShowActionsInCompactView(int... actions)
        {
            compact = actions.clone();
            return this;
        }

        public MediaSession.Token token()
        {
            return token;
        }

        public int[] compact()
        {
            return compact;
        }
    }

    public static class Builder
    {
        private final Notification n = new Notification();

        public Builder(Context context)
        {
            if (context == null) {
                throw new NullPointerException("context");
            }
        }

        public Builder(Context context, String channelId)
        {
            this(context);
            Build.requireLevel(26, "Notification.Builder(Context, String)");
            n.channelId = channelId;
        }

        public Builder setSmallIcon(int icon)
        {
            n.icon = icon;
            return this;
        }

        public Builder setContentTitle(CharSequence title)
        {
            n.title = title;
            return this;
        }

        public Builder setContentText(CharSequence text)
        {
            n.text = text;
            return this;
        }

        public Builder setContentIntent(PendingIntent intent)
        {
            n.contentIntent = intent;
            return this;
        }

        public Builder setDeleteIntent(PendingIntent intent)
        {
            n.deleteIntent = intent;
            return this;
        }

        public Builder setOngoing(boolean ongoing)
        {
            n.ongoing = ongoing;
            return this;
        }

        public Builder setShowWhen(boolean show)
        {
            Build.requireLevel(17, "Notification.Builder.setShowWhen");
            n.showWhen = show;
            return this;
        }

        public Builder addAction(int icon, CharSequence title, PendingIntent intent)
        {
            Build.requireLevel(16, "Notification.Builder.addAction");
            n.actions.add(new Action(icon, title, intent));
            return this;
        }

        public Builder setStyle(Style style)
        {
            Build.requireLevel(16, "Notification.Builder.setStyle");
            n.style = style;
            return this;
        }

        public Builder setVisibility(int visibility)
        {
            Build.requireLevel(21, "Notification.Builder.setVisibility");
            n.visibility = visibility;
            return this;
        }

        public Notification build()
        {
            if (n.icon == 0) {
                throw new IllegalArgumentException("a notification needs a small icon");
            }
            return n;
        }
    }

    public int icon;
    public PendingIntent contentIntent;
    public PendingIntent deleteIntent;
    public int visibility;
    private CharSequence title;
    private CharSequence text;
    private boolean ongoing;
    private boolean showWhen = true;
    private Style style;
    private String channelId;
    private final List<Action> actions = new ArrayList<>();

    // What the test sees.

    public CharSequence title()
    {
        return title;
    }

    public CharSequence text()
    {
        return text;
    }

    public boolean ongoing()
    {
        return ongoing;
    }

    public boolean showWhen()
    {
        return showWhen;
    }

    public Style style()
    {
        return style;
    }

    public String channelId()
    {
        return channelId;
    }

    public List<Action> actions()
    {
        return actions;
    }
}
