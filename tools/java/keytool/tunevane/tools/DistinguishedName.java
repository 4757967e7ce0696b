package tunevane.tools;

import java.util.ArrayList;
import java.util.List;
import java.util.regex.Matcher;
import java.util.regex.Pattern;
import javax.security.auth.x500.X500Principal;

/**
 * The owner's name as the program hands it over: "CN = a OU = b O = c L = d ST = e C = f ", blank separated and
 * unescaped. It is taken apart by its six fixed labels, so that commas, quotes or other letters inside a value stay
 * in that value; empty values are left out. Any other text is read as an ordinary RFC 2253 name.
 */
final class DistinguishedName
{
    private static final String[] LABELS = {"CN", "OU", "O", "L", "ST", "C"};
    private static final Pattern LABELLED = Pattern.compile(
        "CN = (.*?) OU = (.*?) O = (.*?) L = (.*?) ST = (.*?) C = (.*?) ?", Pattern.DOTALL);

    private DistinguishedName()
    {
    }

    static X500Principal parse(String text)
    {
        Matcher match = LABELLED.matcher(text);
        if (!match.matches()) {
            return new X500Principal(text);
        }
        List<String> parts = new ArrayList<>();
        for (int i = 0; i < LABELS.length; ++i) {
            String value = match.group(i + 1);
            if (!value.isEmpty()) {
                parts.add(LABELS[i] + "=" + escape(value));
            }
        }
        return new X500Principal(String.join(",", parts));
    }

    /** A value escaped for RFC 2253, so that X500Principal reads it back unchanged. */
    static String escape(String value)
    {
        StringBuilder out = new StringBuilder();
        for (int i = 0; i < value.length(); ++i) {
            char c = value.charAt(i);
            boolean special = ",+\"\\<>;=".indexOf(c) >= 0 || (i == 0 && (c == ' ' || c == '#'))
                              || (i == value.length() - 1 && c == ' ');
            if (special) {
                out.append('\\').append(c);
            } else if (c < 0x20 || c == 0x7F) {
                out.append(String.format("\\%02X", (int) c));
            } else {
                out.append(c);
            }
        }
        return out.toString();
    }
}
