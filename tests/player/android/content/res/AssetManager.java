package android.content.res;

import java.io.ByteArrayInputStream;
import java.io.File;
import java.io.FileInputStream;
import java.io.FileNotFoundException;
import java.io.IOException;
import java.io.InputStream;
import java.io.RandomAccessFile;
import java.nio.ByteBuffer;
import java.nio.ByteOrder;
import java.util.HashMap;
import java.util.Map;
import java.util.zip.Inflater;

// The assets of an installed app, read from its APK as Android reads them: open() answers an entry's content,
// openFd() the APK's own descriptor with the offset and length of an entry stored without compression (a
// compressed entry cannot be opened so). Counts what is still open, so that a test can see leaks.
public final class AssetManager
{
    private static final class Entry
    {
        int method;
        long compressedSize;
        long size;
        long dataOffset;
    }

    public final class AssetInputStream extends InputStream
    {
        private final String name;
        private final ByteArrayInputStream in;
        private boolean closed;

        AssetInputStream(String name, byte[] content)
        {
            this.name = name;
            this.in = new ByteArrayInputStream(content);
            ++openStreams;
        }

        // The entry's name in the APK.
        public String name()
        {
            return name;
        }

        @Override
        public int read()
        {
            return in.read();
        }

        @Override
        public int read(byte[] b, int off, int len)
        {
            return in.read(b, off, len);
        }

        @Override
        public void close()
        {
            if (!closed) {
                closed = true;
                --openStreams;
            }
        }
    }

    private final File apk;
    private final Map<String, Entry> entries = new HashMap<>();
    private int openStreams;
    private int openDescriptors;

    public AssetManager(File apk) throws IOException
    {
        this.apk = apk;
        readCentralDirectory();
    }

    public InputStream open(String fileName) throws IOException
    {
        return openEntry("assets/" + fileName);
    }

    public AssetFileDescriptor openFd(String fileName) throws IOException
    {
        Entry entry = entries.get("assets/" + fileName);
        if (entry == null) {
            throw new FileNotFoundException(fileName);
        }
        if (entry.method != 0) {
            throw new FileNotFoundException(
                "This file can not be opened as a file descriptor; it is probably compressed");
        }
        FileInputStream file = new FileInputStream(apk);
        ++openDescriptors;
        return new AssetFileDescriptor(file, entry.dataOffset, entry.size, () -> --openDescriptors);
    }

    public int openStreams()
    {
        return openStreams;
    }

    public int openDescriptors()
    {
        return openDescriptors;
    }

    // Any entry of the APK (res/drawable/background.png for the resources).
    AssetInputStream openEntry(String name) throws IOException
    {
        Entry entry = entries.get(name);
        if (entry == null) {
            throw new FileNotFoundException(name);
        }
        byte[] stored = new byte[(int) entry.compressedSize];
        try (RandomAccessFile file = new RandomAccessFile(apk, "r")) {
            file.seek(entry.dataOffset);
            file.readFully(stored);
        }
        if (entry.method == 0) {
            return new AssetInputStream(name, stored);
        }
        Inflater inflater = new Inflater(true);
        inflater.setInput(stored);
        byte[] content = new byte[(int) entry.size];
        try {
            int done = 0;
            while (done < content.length && !inflater.finished()) {
                done += inflater.inflate(content, done, content.length - done);
            }
        } catch (java.util.zip.DataFormatException e) {
            throw new IOException(name + ": " + e.getMessage());
        } finally {
            inflater.end();
        }
        return new AssetInputStream(name, content);
    }

    private void readCentralDirectory() throws IOException
    {
        byte[] bytes;
        try (FileInputStream in = new FileInputStream(apk)) {
            bytes = in.readAllBytes();
        }
        ByteBuffer zip = ByteBuffer.wrap(bytes).order(ByteOrder.LITTLE_ENDIAN);
        int end = bytes.length - 22;
        while (end >= 0 && zip.getInt(end) != 0x06054b50) {
            --end;
        }
        if (end < 0) {
            throw new IOException(apk + " is no ZIP archive");
        }
        int count = zip.getShort(end + 10) & 0xFFFF;
        int at = zip.getInt(end + 16);
        for (int i = 0; i < count; ++i) {
            if (zip.getInt(at) != 0x02014b50) {
                throw new IOException(apk + ": damaged central directory");
            }
            Entry entry = new Entry();
            entry.method = zip.getShort(at + 10) & 0xFFFF;
            entry.compressedSize = zip.getInt(at + 20) & 0xFFFFFFFFL;
            entry.size = zip.getInt(at + 24) & 0xFFFFFFFFL;
            int nameLength = zip.getShort(at + 28) & 0xFFFF;
            int extraLength = zip.getShort(at + 30) & 0xFFFF;
            int commentLength = zip.getShort(at + 32) & 0xFFFF;
            int local = zip.getInt(at + 42);
            String name = new String(bytes, at + 46, nameLength, java.nio.charset.StandardCharsets.UTF_8);
            entry.dataOffset = local + 30L + (zip.getShort(local + 26) & 0xFFFF) + (zip.getShort(local + 28) & 0xFFFF);
            entries.put(name, entry);
            at += 46 + nameLength + extraLength + commentLength;
        }
    }
}
