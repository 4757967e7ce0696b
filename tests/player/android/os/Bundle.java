package android.os;

// The saved state handed to onCreate; the player keeps none.
public final class Bundle
{
}
