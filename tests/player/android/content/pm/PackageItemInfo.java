package android.content.pm;

public class PackageItemInfo
{
    // Stand-in only: the label the manifest gives.
    CharSequence label;

    public CharSequence loadLabel(PackageManager pm)
    {
        return label;
    }
}
