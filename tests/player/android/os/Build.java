package android.os;

// The device's API level, chosen by the test (-Dtunevane.sdk=19, default 29). Classes and methods of a later
// level refuse to work below it, as they are missing there: the player must check the level first.
public class Build
{
    public static class VERSION
    {
        public static final int SDK_INT = Integer.getInteger("tunevane.sdk", 29);
    }

    // Stand-in only: fails as a missing class or method would on an older device.
    public static void requireLevel(int level, String what)
    {
        if (VERSION.SDK_INT < level) {
            throw new NoSuchMethodError(what + " needs API " + level + ", the device has " + VERSION.SDK_INT);
        }
    }
}
