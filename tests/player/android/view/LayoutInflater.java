package android.view;

import android.content.Context;
import android.content.res.Resources;
import android.widget.TextView;

import java.io.IOException;
import java.util.ArrayDeque;
import java.util.Deque;
import org.xmlpull.v1.XmlPullParser;
import org.xmlpull.v1.XmlPullParserException;

// Builds the view tree of a layout source: one view per element, of the widget class the element names, with
// its android:id, its paddings (in dp) and, for a text view, its android:text.
public class LayoutInflater
{
    private static final String ANDROID = "http://schemas.android.com/apk/res/android";

    private final Context context;

    private LayoutInflater(Context context)
    {
        this.context = context;
    }

    public static LayoutInflater from(Context context)
    {
        return new LayoutInflater(context);
    }

    public View inflate(int resource, ViewGroup root, boolean attachToRoot)
    {
        Resources resources = context.getResources();
        View top = null;
        try {
            XmlPullParser parser = resources.layout(resource);
            Deque<View> open = new ArrayDeque<>();
            for (int event = parser.getEventType(); event != XmlPullParser.END_DOCUMENT; event = parser.next()) {
                if (event == XmlPullParser.START_TAG) {
                    View view = create(parser.getName());
                    String id = parser.getAttributeValue(ANDROID, "id");
                    if (id != null) {
                        view.setId(resources.number(id));
                    }
                    int all = pixels(parser.getAttributeValue(ANDROID, "padding"), resources, 0);
                    view.setPadding(pixels(parser.getAttributeValue(ANDROID, "paddingLeft"), resources, all),
                                    pixels(parser.getAttributeValue(ANDROID, "paddingTop"), resources, all),
                                    pixels(parser.getAttributeValue(ANDROID, "paddingRight"), resources, all),
                                    pixels(parser.getAttributeValue(ANDROID, "paddingBottom"), resources, all));
                    String text = parser.getAttributeValue(ANDROID, "text");
                    if (text != null && view instanceof TextView) {
                        if (text.startsWith("@string/")) {
                            ((TextView) view).setText(resources.number(text));
                        } else {
                            ((TextView) view).setText(text);
                        }
                    }
                    if (open.isEmpty()) {
                        top = view;
                    } else {
                        ((ViewGroup) open.peek()).addView(view);
                    }
                    open.push(view);
                } else if (event == XmlPullParser.END_TAG) {
                    open.pop();
                }
            }
        } catch (IOException | XmlPullParserException e) {
            throw new IllegalStateException("cannot inflate layout 0x" + Integer.toHexString(resource), e);
        }
        if (root != null && attachToRoot) {
            root.addView(top);
            return root;
        }
        return top;
    }

    private static int pixels(String value, Resources resources, int otherwise)
    {
        if (value == null) {
            return otherwise;
        }
        if (!value.endsWith("dp")) {
            throw new IllegalStateException("a padding in dp is expected, not " + value);
        }
        return Math.round(Float.parseFloat(value.substring(0, value.length() - 2)) * resources.getDisplayMetrics().density);
    }

    private View create(String tag)
    {
        String name = tag.contains(".") ? tag : (tag.equals("View") ? "android.view." : "android.widget.") + tag;
        try {
            return (View) Class.forName(name).getConstructor(Context.class).newInstance(context);
        } catch (ReflectiveOperationException e) {
            throw new IllegalStateException("no view class for <" + tag + ">", e);
        }
    }
}
