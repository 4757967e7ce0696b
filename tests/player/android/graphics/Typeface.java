package android.graphics;

public class Typeface
{
    public static final Typeface DEFAULT = new Typeface("DEFAULT");
    public static final Typeface DEFAULT_BOLD = new Typeface("DEFAULT_BOLD");

    private final String name;

    private Typeface(String name)
    {
        this.name = name;
    }

    @Override
    public String toString()
    {
        return name;
    }
}
