package android.widget;

import android.content.Context;
import android.graphics.Bitmap;
import android.view.View;

// Shows either a decoded picture or a drawable resource, the last one set.
public class ImageView extends View
{
    private Bitmap bitmap;
    private int resource;

    public ImageView(Context context)
    {
        super(context);
    }

    public void setImageBitmap(Bitmap bm)
    {
        bitmap = bm;
        resource = 0;
    }

    public void setImageResource(int resId)
    {
        resource = resId;
        bitmap = null;
    }

    public final Bitmap bitmap()
    {
        return bitmap;
    }

    public final int resource()
    {
        return resource;
    }
}
