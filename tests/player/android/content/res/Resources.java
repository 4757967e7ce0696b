package android.content.res;

import android.util.DisplayMetrics;
import android.util.Xml;

import java.io.File;
import java.io.FileInputStream;
import java.io.IOException;
import java.io.InputStream;
import java.util.HashMap;
import java.util.Map;
import org.xmlpull.v1.XmlPullParser;
import org.xmlpull.v1.XmlPullParserException;

// The app's resources by number: the numbers and strings from the template's value sources, the layouts from its
// layout sources, the pictures from the built APK (a build replaces them). The screen is a 720 by 1280 phone of
// density 2 (xhdpi).
public class Resources
{
    public static class NotFoundException extends RuntimeException
    {
        private static final long serialVersionUID = 1L;

        public NotFoundException(String name)
        {
            super(name);
        }
    }

    private final AssetManager assets;
    private final File sources;
    private final Map<Integer, String> names = new HashMap<>(); // number -> "type/name"
    private final Map<String, Integer> numbers = new HashMap<>();
    private final Map<String, String> strings = new HashMap<>();
    private final DisplayMetrics metrics = new DisplayMetrics();

    public Resources(AssetManager assets, File sources) throws IOException
    {
        this.assets = assets;
        this.sources = sources;
        metrics.widthPixels = 720;
        metrics.heightPixels = 1280;
        metrics.density = 2.0f;
        try {
            XmlPullParser parser = parse(new File(sources, "values/public.xml"));
            for (int event = parser.getEventType(); event != XmlPullParser.END_DOCUMENT; event = parser.next()) {
                if (event == XmlPullParser.START_TAG && parser.getName().equals("public")) {
                    String name = parser.getAttributeValue(null, "type") + "/" + parser.getAttributeValue(null, "name");
                    int number = Integer.decode(parser.getAttributeValue(null, "id"));
                    names.put(number, name);
                    numbers.put(name, number);
                }
            }
            parser = parse(new File(sources, "values/strings.xml"));
            String name = null;
            for (int event = parser.getEventType(); event != XmlPullParser.END_DOCUMENT; event = parser.next()) {
                if (event == XmlPullParser.START_TAG && parser.getName().equals("string")) {
                    name = parser.getAttributeValue(null, "name");
                    strings.put(name, "");
                } else if (event == XmlPullParser.TEXT && name != null) {
                    strings.put(name, strings.get(name) + parser.getText());
                } else if (event == XmlPullParser.END_TAG) {
                    name = null;
                }
            }
        } catch (XmlPullParserException e) {
            throw new IOException(e);
        }
    }

    public DisplayMetrics getDisplayMetrics()
    {
        return metrics;
    }

    public String getString(int id)
    {
        String text = strings.get(nameOf(id, "string").substring("string/".length()));
        if (text == null) {
            throw new NotFoundException(Integer.toHexString(id));
        }
        return text;
    }

    public InputStream openRawResource(int id) throws IOException
    {
        String name = nameOf(id, "drawable");
        return assets.openEntry("res/" + name + ".png");
    }

    // The number of a reference as written in a layout: @+id/x, @id/x, @string/x.
    public int number(String reference)
    {
        String name = reference.replaceFirst("^@\\+?", "");
        Integer number = numbers.get(name);
        if (number == null) {
            throw new NotFoundException(reference);
        }
        return number;
    }

    public XmlPullParser layout(int id) throws IOException, XmlPullParserException
    {
        return parse(new File(sources, nameOf(id, "layout") + ".xml"));
    }

    private String nameOf(int id, String type)
    {
        String name = names.get(id);
        if (name == null || !name.startsWith(type + "/")) {
            throw new NotFoundException(type + " 0x" + Integer.toHexString(id));
        }
        return name;
    }

    private static XmlPullParser parse(File file) throws IOException, XmlPullParserException
    {
        XmlPullParser parser = Xml.newPullParser();
        parser.setInput(new java.io.ByteArrayInputStream(readAll(file)), "UTF-8");
        return parser;
    }

    private static byte[] readAll(File file) throws IOException
    {
        try (FileInputStream in = new FileInputStream(file)) {
            return in.readAllBytes();
        }
    }
}
