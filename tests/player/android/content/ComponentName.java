package android.content;

public final class ComponentName
{
    private final Class<?> cls;

    public ComponentName(Context packageContext, Class<?> cls)
    {
        if (packageContext == null) {
            throw new NullPointerException("packageContext");
        }
        this.cls = cls;
    }

    public String getClassName()
    {
        return cls.getName();
    }

    // Stand-in only.
    public Class<?> component()
    {
        return cls;
    }

    @Override
    public boolean equals(Object other)
    {
        return other instanceof ComponentName && ((ComponentName) other).cls == cls;
    }

    @Override
    public int hashCode()
    {
        return cls.hashCode();
    }
}
