package android.graphics;

import android.content.res.AssetManager;
import android.content.res.Resources;

import java.awt.image.BufferedImage;
import java.io.ByteArrayInputStream;
import java.io.IOException;
import java.io.InputStream;
import javax.imageio.ImageIO;

// Decodes pictures for real (PNG, JPEG, GIF, BMP through ImageIO); like Android it answers null for what it
// cannot decode and for a bounds-only decode, and honours the sample size.
public class BitmapFactory
{
    public static class Options
    {
        public boolean inJustDecodeBounds;
        public int inSampleSize;
        public boolean inScaled = true;
        public int outWidth;
        public int outHeight;
    }

    private static int decoded;

    // Pictures decoded at full or sampled size, bounds-only decodes not counted.
    public static int decodedCount()
    {
        return decoded;
    }

    public static Bitmap decodeStream(InputStream is, Rect outPadding, Options opts)
    {
        String source = is instanceof AssetManager.AssetInputStream ? ((AssetManager.AssetInputStream) is).name()
                                                                     : "stream";
        BufferedImage image;
        try {
            image = ImageIO.read(new ByteArrayInputStream(is.readAllBytes()));
        } catch (IOException e) {
            image = null;
        }
        if (opts != null) {
            opts.outWidth = -1;
            opts.outHeight = -1;
        }
        if (image == null) {
            return null;
        }
        int sample = opts == null || opts.inSampleSize < 1 ? 1 : Integer.highestOneBit(opts.inSampleSize);
        int width = Math.max(1, image.getWidth() / sample);
        int height = Math.max(1, image.getHeight() / sample);
        if (opts != null && opts.inJustDecodeBounds) {
            opts.outWidth = image.getWidth();
            opts.outHeight = image.getHeight();
            return null;
        }
        if (opts != null) {
            opts.outWidth = width;
            opts.outHeight = height;
        }
        ++decoded;
        return new Bitmap(width, height, source);
    }

    public static Bitmap decodeResource(Resources res, int id, Options opts)
    {
        try (InputStream is = res.openRawResource(id)) {
            return decodeStream(is, null, opts);
        } catch (IOException | Resources.NotFoundException e) {
            return null;
        }
    }
}
