package android.util;

import org.kxml2.io.KXmlParser;
import org.xmlpull.v1.XmlPullParser;
import org.xmlpull.v1.XmlPullParserException;

// Android's pull parser is kXML 2 with namespace processing on. (Android's copy also processes document type
// declarations; Debian's kXML cannot, and musics.xml has none.)
public final class Xml
{
    private Xml()
    {
    }

    public static XmlPullParser newPullParser()
    {
        try {
            KXmlParser parser = new KXmlParser();
            parser.setFeature(XmlPullParser.FEATURE_PROCESS_NAMESPACES, true);
            return parser;
        } catch (XmlPullParserException e) {
            throw new AssertionError(e);
        }
    }
}
