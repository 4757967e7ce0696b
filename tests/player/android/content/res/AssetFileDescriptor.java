package android.content.res;

import java.io.FileDescriptor;
import java.io.FileInputStream;
import java.io.IOException;

// An open descriptor of the APK with the place of one asset inside it.
public class AssetFileDescriptor
{
    private final FileInputStream file;
    private final long startOffset;
    private final long length;
    private final Runnable onClose;
    private boolean closed;

    AssetFileDescriptor(FileInputStream file, long startOffset, long length, Runnable onClose)
    {
        this.file = file;
        this.startOffset = startOffset;
        this.length = length;
        this.onClose = onClose;
    }

    public FileDescriptor getFileDescriptor()
    {
        try {
            return file.getFD();
        } catch (IOException e) {
            throw new IllegalStateException(e);
        }
    }

    public long getStartOffset()
    {
        return startOffset;
    }

    public long getLength()
    {
        return length;
    }

    public void close() throws IOException
    {
        if (!closed) {
            closed = true;
            file.close();
            onClose.run();
        }
    }
}
