package android.content.pm;

public class ApplicationInfo extends PackageItemInfo
{
    public ApplicationInfo()
    {
    }

    // Stand-in only.
    public ApplicationInfo(CharSequence label)
    {
        this.label = label;
    }
}
