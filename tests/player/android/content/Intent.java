package android.content;

import android.os.Parcelable;

import java.util.HashMap;
import java.util.Map;

public class Intent
{
    public static final String ACTION_MEDIA_BUTTON = "android.intent.action.MEDIA_BUTTON";
    public static final String EXTRA_KEY_EVENT = "android.intent.extra.KEY_EVENT";

    private String action;
    private Class<?> component;
    private final Map<String, Parcelable> extras = new HashMap<>();

    public Intent()
    {
    }

    public Intent(String action)
    {
        this.action = action;
    }

    public Intent(Context packageContext, Class<?> cls)
    {
        if (packageContext == null) {
            throw new NullPointerException("packageContext");
        }
        this.component = cls;
    }

    public Intent setAction(String action)
    {
        this.action = action;
        return this;
    }

    public Intent setComponent(ComponentName component)
    {
        this.component = component == null ? null : component.component();
        return this;
    }

    public String getAction()
    {
        return action;
    }

    public Intent putExtra(String name, Parcelable value)
    {
        extras.put(name, value);
        return this;
    }

    @SuppressWarnings("unchecked")
    public <T extends Parcelable> T getParcelableExtra(String name)
    {
        return (T) extras.get(name);
    }

    // Stand-in only: the class an explicit intent names.
    public final Class<?> component()
    {
        return component;
    }

    @Override
    public String toString()
    {
        return "Intent(" + action + (component == null ? "" : ", " + component.getName()) + ")";
    }
}
