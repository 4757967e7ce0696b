package android.graphics;

// A decoded picture: its size and where it was decoded from, so that a test can tell which icon a row shows.
public final class Bitmap
{
    private final int width;
    private final int height;
    private final String source;

    Bitmap(int width, int height, String source)
    {
        this.width = width;
        this.height = height;
        this.source = source;
    }

    public int getWidth()
    {
        return width;
    }

    public int getHeight()
    {
        return height;
    }

    public String source()
    {
        return source;
    }

    @Override
    public String toString()
    {
        return source + " " + width + "x" + height;
    }
}
