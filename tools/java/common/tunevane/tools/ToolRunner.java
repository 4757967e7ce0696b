package tunevane.tools;

import java.io.FileDescriptor;
import java.io.FileOutputStream;
import java.io.IOException;
import java.io.PrintStream;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.StandardCopyOption;

/**
 * What the three helper archives share: UTF-8 output whatever the locale, a password read from the environment,
 * and the convention that every failure prints an exception trace and every success prints none.
 */
final class ToolRunner
{
    interface Body
    {
        void run(String[] args) throws Exception;
    }

    private ToolRunner()
    {
    }

    static void main(String[] args, Body body)
    {
        System.setOut(new PrintStream(new FileOutputStream(FileDescriptor.out), true, StandardCharsets.UTF_8));
        System.setErr(new PrintStream(new FileOutputStream(FileDescriptor.err), true, StandardCharsets.UTF_8));
        int status = 0;
        try {
            body.run(args);
        } catch (Exception e) {
            e.printStackTrace();
            status = 1;
        } catch (Throwable t) {
            // An Error's trace need not say "Exception", which is what the callers look for.
            new Exception(t).printStackTrace();
            status = 1;
        }
        System.out.flush();
        System.exit(status);
    }

    /** The value of the environment variable that an option of the form "-name:env VARIABLE" names. */
    static char[] passwordFromEnvironment(String option, String variable)
    {
        if (variable == null || variable.isEmpty()) {
            throw new IllegalArgumentException(option + " needs the name of an environment variable");
        }
        String value = System.getenv(variable);
        if (value == null) {
            throw new IllegalArgumentException("The environment variable " + variable + " of " + option
                                               + " is not set");
        }
        return value.toCharArray();
    }

    /**
     * Reads a password option at args[i]: only the form "-name:env VARIABLE" is accepted, so that no password
     * ever stands on a command line. Returns the password; the caller skips the variable's name.
     */
    static char[] passwordOption(String[] args, int i, String name)
    {
        String option = args[i];
        if (!option.equals(name + ":env")) {
            throw new IllegalArgumentException(name + " is read from the environment only: use " + name
                                               + ":env VARIABLE");
        }
        return passwordFromEnvironment(option, valueOf(args, i));
    }

    /** The item after the option at args[i]. */
    static String valueOf(String[] args, int i)
    {
        if (i + 1 >= args.length) {
            throw new IllegalArgumentException(args[i] + " needs a value");
        }
        return args[i + 1];
    }

    static boolean isPasswordOption(String arg, String name)
    {
        return arg.equals(name) || arg.startsWith(name + ":");
    }

    /** Moves a finished temporary file over the target; an existing target's permissions are kept. */
    static void replaceFile(Path temporary, Path target) throws IOException
    {
        if (Files.exists(target)) {
            try {
                Files.setPosixFilePermissions(temporary, Files.getPosixFilePermissions(target));
            } catch (UnsupportedOperationException e) {
                // Not a POSIX file system: the temporary file's permissions stand.
            }
        }
        Files.move(temporary, target, StandardCopyOption.REPLACE_EXISTING, StandardCopyOption.ATOMIC_MOVE);
    }
}
