package android.os;

// The device's API level, chosen by the test (-Dtunevane.sdk=19, default 36). Classes and methods of a later
// level refuse to work below it, as they are missing there: the player must check the level first.
public class Build
{
    public static class VERSION
    {
        public static final int SDK_INT = Integer.getInteger("tunevane.sdk", 36);
    }

    // Stand-in only: the app's target level (the harness sets it from the built manifest). A rule of level
    // "level" holds when both the device and the target have reached it.
    private static int target = 1;

    public static void setTarget(int level)
    {
        target = level;
    }

    public static int target()
    {
        return target;
    }

    public static boolean ruleHolds(int level)
    {
        return VERSION.SDK_INT >= level && target >= level;
    }

    // Stand-in only: fails as a missing class or method would on an older device.
    public static void requireLevel(int level, String what)
    {
        if (VERSION.SDK_INT < level) {
            throw new NoSuchMethodError(what + " needs API " + level + ", the device has " + VERSION.SDK_INT);
        }
    }
}
