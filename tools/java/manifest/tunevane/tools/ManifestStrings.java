package tunevane.tools;

import java.io.ByteArrayOutputStream;
import java.io.File;
import java.nio.ByteBuffer;
import java.nio.ByteOrder;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.HashMap;
import java.util.Map;
import java.util.TreeMap;

/**
 * Replaces strings of a compiled (binary XML) AndroidManifest.xml by their index in its string pool:
 * SOURCE_FOLDER TARGET_FOLDER TEXT INDEX [TEXT INDEX ...]. Reads SOURCE_FOLDER/AndroidManifest.xml and writes
 * TARGET_FOLDER/AndroidManifest.xml. The pool is rebuilt with the new texts, in its own encoding (UTF-16 or
 * UTF-8); every other byte of the file stays as it was.
 */
public final class ManifestStrings
{
    private static final String FILE_NAME = "AndroidManifest.xml";
    private static final int RES_STRING_POOL_TYPE = 0x0001;
    private static final int RES_XML_TYPE = 0x0003;
    private static final int UTF8_FLAG = 0x100;

    public static void main(String[] args)
    {
        ToolRunner.main(args, ManifestStrings::run);
    }

    private static void run(String[] args) throws Exception
    {
        if (args.length < 2 || args.length % 2 != 0) {
            throw new IllegalArgumentException("Usage: SOURCE_FOLDER TARGET_FOLDER TEXT INDEX [TEXT INDEX ...]");
        }
        Map<Integer, String> replacements = new TreeMap<>();
        for (int i = 2; i < args.length; i += 2) {
            replacements.put(Integer.parseInt(args[i + 1].trim()), args[i]);
        }
        byte[] source = Files.readAllBytes(new File(args[0], FILE_NAME).toPath());
        byte[] result = replaceStrings(source, replacements);

        Path target = new File(args[1], FILE_NAME).getAbsoluteFile().toPath();
        Path temporary = Files.createTempFile(target.getParent(), ".manifest", ".tmp");
        try {
            Files.write(temporary, result);
            ToolRunner.replaceFile(temporary, target);
        } finally {
            Files.deleteIfExists(temporary);
        }
    }

    static byte[] replaceStrings(byte[] file, Map<Integer, String> replacements)
    {
        ByteBuffer in = ByteBuffer.wrap(file).order(ByteOrder.LITTLE_ENDIAN);
        if (file.length < 8 || u16(in, 0) != RES_XML_TYPE) {
            throw new IllegalArgumentException("Not a compiled Android XML file");
        }
        int fileHeaderSize = u16(in, 2);
        int fileSize = checkedSize(in, 0, file.length);
        int pool = fileHeaderSize;
        if (pool + 28 > fileSize || u16(in, pool) != RES_STRING_POOL_TYPE) {
            throw new IllegalArgumentException("The compiled XML file does not begin with a string pool");
        }
        int poolHeaderSize = u16(in, pool + 2);
        int poolSize = checkedSize(in, pool, fileSize - pool);
        int stringCount = in.getInt(pool + 8);
        int styleCount = in.getInt(pool + 12);
        int flags = in.getInt(pool + 16);
        int stringsStart = in.getInt(pool + 20);
        int stylesStart = in.getInt(pool + 24);
        boolean utf8 = (flags & UTF8_FLAG) != 0;
        if (stringCount < 0 || styleCount < 0
            || (long) poolHeaderSize + 4L * stringCount + 4L * styleCount > poolSize) {
            throw new IllegalArgumentException("Damaged string pool header");
        }
        for (int index : replacements.keySet()) {
            if (index < 0 || index >= stringCount) {
                throw new IndexOutOfBoundsException("String index " + index + " is outside the pool of "
                                                    + stringCount + " strings");
            }
        }
        int stringsEnd = styleCount > 0 ? stylesStart : poolSize;
        if (stringsStart < 0 || stringsStart > stringsEnd || stringsEnd > poolSize) {
            throw new IllegalArgumentException("Damaged string pool header");
        }

        // Entries that share a start are one entry; entries that overlap otherwise would be copied once per
        // reference, which lets a small file grow without bound.
        TreeMap<Integer, Integer> entryEnds = new TreeMap<>();
        for (int i = 0; i < stringCount; ++i) {
            if (replacements.containsKey(i)) {
                continue;
            }
            int oldOffset = in.getInt(pool + poolHeaderSize + 4 * i);
            if (oldOffset < 0 || oldOffset >= stringsEnd - stringsStart) {
                throw new IllegalArgumentException("String " + i + " lies outside the string pool");
            }
            int start = pool + stringsStart + oldOffset;
            entryEnds.put(oldOffset, oldOffset + entryLength(in, start, pool + stringsEnd, utf8));
        }
        int previousEnd = 0;
        for (Map.Entry<Integer, Integer> entry : entryEnds.entrySet()) {
            if (entry.getKey() < previousEnd) {
                throw new IllegalArgumentException("Strings of the pool overlap at offset " + entry.getKey());
            }
            previousEnd = entry.getValue();
        }

        // The string data anew: unchanged strings keep their exact bytes, shared entries stay shared.
        ByteArrayOutputStream strings = new ByteArrayOutputStream();
        long newTextBytes = 0;
        int[] offsets = new int[stringCount];
        Map<Integer, Integer> movedEntries = new HashMap<>();
        for (int i = 0; i < stringCount; ++i) {
            String replacement = replacements.get(i);
            if (replacement != null) {
                offsets[i] = strings.size();
                byte[] encoded = utf8 ? encodeUtf8(replacement) : encodeUtf16(replacement);
                newTextBytes += encoded.length;
                strings.writeBytes(encoded);
                continue;
            }
            int oldOffset = in.getInt(pool + poolHeaderSize + 4 * i);
            Integer shared = movedEntries.get(oldOffset);
            if (shared != null) {
                offsets[i] = shared;
                continue;
            }
            int start = pool + stringsStart + oldOffset;
            int length = entryLength(in, start, pool + stringsEnd, utf8);
            offsets[i] = strings.size();
            movedEntries.put(oldOffset, offsets[i]);
            strings.write(file, start, length);
        }
        while (strings.size() % 4 != 0) {
            strings.write(0);
        }

        int newStringsStart = poolHeaderSize + 4 * stringCount + 4 * styleCount;
        int styleBytes = styleCount > 0 ? poolSize - stylesStart : 0;
        int newPoolSize = newStringsStart + strings.size() + styleBytes;
        ByteBuffer out = ByteBuffer.allocate(fileSize - poolSize + newPoolSize).order(ByteOrder.LITTLE_ENDIAN);
        out.put(file, 0, pool + poolHeaderSize);
        out.putInt(4, out.capacity());
        out.putInt(pool + 4, newPoolSize);
        out.putInt(pool + 20, newStringsStart);
        out.putInt(pool + 24, styleCount > 0 ? newStringsStart + strings.size() : 0);
        for (int offset : offsets) {
            out.putInt(offset);
        }
        out.put(file, pool + poolHeaderSize + 4 * stringCount, 4 * styleCount);
        out.put(strings.toByteArray());
        if (styleCount > 0) {
            out.put(file, pool + stylesStart, styleBytes);
        }
        out.put(file, pool + poolSize, fileSize - pool - poolSize);
        // Padding to four bytes is the only thing beyond the input and the new texts.
        if (out.position() != out.capacity() || out.capacity() > file.length + newTextBytes + 3) {
            throw new IllegalStateException("The rewritten file has an unexpected size");
        }
        return out.array();
    }

    private static int u16(ByteBuffer in, int position)
    {
        return in.getShort(position) & 0xFFFF;
    }

    private static int checkedSize(ByteBuffer in, int chunk, int available)
    {
        int size = in.getInt(chunk + 4);
        if (size < 8 || size > available) {
            throw new IllegalArgumentException("Damaged chunk size " + size + " at offset " + chunk);
        }
        return size;
    }

    /** The bytes of one pool entry from its first length field to its terminating zero, inclusive. */
    private static int entryLength(ByteBuffer in, int start, int limit, boolean utf8)
    {
        int position = start;
        int length;
        if (utf8) {
            position += (in.get(position) & 0x80) != 0 ? 2 : 1;
            if (position >= limit) {
                throw new IllegalArgumentException("Damaged string at offset " + start);
            }
            int first = in.get(position) & 0xFF;
            length = (first & 0x80) != 0 ? ((first & 0x7F) << 8) | (in.get(position + 1) & 0xFF) : first;
            position += (first & 0x80) != 0 ? 2 : 1;
            length += 1;
        } else {
            int first = u16(in, position);
            length = (first & 0x8000) != 0 ? ((first & 0x7FFF) << 16) | u16(in, position + 2) : first;
            position += (first & 0x8000) != 0 ? 4 : 2;
            length = 2 * (length + 1);
        }
        if (position < start || (long) position + length > limit) {
            throw new IllegalArgumentException("Damaged string at offset " + start);
        }
        return position + length - start;
    }

    static byte[] encodeUtf16(String text)
    {
        int units = text.length();
        if (units > 0x7FFFFFFF / 2 - 4) {
            throw new IllegalArgumentException("Text too long for the string pool");
        }
        ByteBuffer out = ByteBuffer.allocate((units > 0x7FFF ? 4 : 2) + 2 * units + 2).order(ByteOrder.LITTLE_ENDIAN);
        if (units > 0x7FFF) {
            out.putShort((short) (0x8000 | (units >>> 16)));
            out.putShort((short) (units & 0xFFFF));
        } else {
            out.putShort((short) units);
        }
        for (int i = 0; i < units; ++i) {
            out.putChar(text.charAt(i));
        }
        out.putShort((short) 0);
        return out.array();
    }

    static byte[] encodeUtf8(String text)
    {
        byte[] bytes = text.getBytes(StandardCharsets.UTF_8);
        if (text.length() > 0x7FFF || bytes.length > 0x7FFF) {
            throw new IllegalArgumentException("Text too long for a UTF-8 string pool");
        }
        ByteArrayOutputStream out = new ByteArrayOutputStream();
        writeUtf8Length(out, text.length());
        writeUtf8Length(out, bytes.length);
        out.writeBytes(bytes);
        out.write(0);
        return out.toByteArray();
    }

    private static void writeUtf8Length(ByteArrayOutputStream out, int length)
    {
        if (length > 0x7F) {
            out.write(0x80 | (length >>> 8));
        }
        out.write(length & 0xFF);
    }
}
