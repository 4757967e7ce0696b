package android.app;

// API 31: what the system throws when an app out of sight starts a foreground service without the user's doing.
public final class ForegroundServiceStartNotAllowedException extends IllegalStateException
{
    private static final long serialVersionUID = 1L;

    public ForegroundServiceStartNotAllowedException(String message)
    {
        super(message);
    }
}
