package tunevane.tools;

import java.io.ByteArrayOutputStream;
import java.math.BigInteger;
import java.nio.charset.StandardCharsets;
import java.time.ZoneOffset;
import java.time.ZonedDateTime;
import java.time.format.DateTimeFormatter;

/** The few DER encodings a self-signed X.509 certificate needs. */
final class Der
{
    private static final DateTimeFormatter UTC_TIME = DateTimeFormatter.ofPattern("yyMMddHHmmss'Z'");
    private static final DateTimeFormatter GENERALIZED_TIME = DateTimeFormatter.ofPattern("yyyyMMddHHmmss'Z'");

    private Der()
    {
    }

    static byte[] tagged(int tag, byte[]... parts)
    {
        ByteArrayOutputStream content = new ByteArrayOutputStream();
        for (byte[] part : parts) {
            content.writeBytes(part);
        }
        ByteArrayOutputStream out = new ByteArrayOutputStream();
        out.write(tag);
        int length = content.size();
        if (length < 0x80) {
            out.write(length);
        } else {
            byte[] digits = BigInteger.valueOf(length).toByteArray();
            int skip = digits[0] == 0 ? 1 : 0;
            out.write(0x80 | (digits.length - skip));
            out.write(digits, skip, digits.length - skip);
        }
        out.writeBytes(content.toByteArray());
        return out.toByteArray();
    }

    static byte[] sequence(byte[]... parts)
    {
        return tagged(0x30, parts);
    }

    static byte[] explicit(int number, byte[] content)
    {
        return tagged(0xA0 | number, content);
    }

    static byte[] integer(BigInteger value)
    {
        return tagged(0x02, value.toByteArray());
    }

    static byte[] nullValue()
    {
        return new byte[] {0x05, 0x00};
    }

    static byte[] octetString(byte[] value)
    {
        return tagged(0x04, value);
    }

    static byte[] bitString(byte[] value)
    {
        return tagged(0x03, new byte[] {0}, value);
    }

    static byte[] objectIdentifier(String dotted)
    {
        String[] arcs = dotted.split("\\.");
        ByteArrayOutputStream out = new ByteArrayOutputStream();
        out.write(Integer.parseInt(arcs[0]) * 40 + Integer.parseInt(arcs[1]));
        for (int i = 2; i < arcs.length; ++i) {
            long arc = Long.parseLong(arcs[i]);
            int groups = 1;
            while ((arc >>> (7 * groups)) != 0) {
                ++groups;
            }
            for (int g = groups - 1; g >= 0; --g) {
                int bits = (int) ((arc >>> (7 * g)) & 0x7F);
                out.write(g == 0 ? bits : bits | 0x80);
            }
        }
        return tagged(0x06, out.toByteArray());
    }

    /** UTCTime for the years 1950 to 2049, GeneralizedTime otherwise, as RFC 5280 asks. */
    static byte[] time(ZonedDateTime when)
    {
        ZonedDateTime utc = when.withZoneSameInstant(ZoneOffset.UTC);
        if (utc.getYear() >= 1950 && utc.getYear() < 2050) {
            return tagged(0x17, UTC_TIME.format(utc).getBytes(StandardCharsets.US_ASCII));
        }
        return tagged(0x18, GENERALIZED_TIME.format(utc).getBytes(StandardCharsets.US_ASCII));
    }
}
