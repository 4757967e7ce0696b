package tunevane.tools;

import java.io.File;
import java.security.Key;
import java.security.KeyStore;
import java.security.KeyStoreException;
import java.security.PrivateKey;
import java.security.cert.Certificate;
import java.util.ArrayList;
import java.util.Base64;
import java.util.List;

/**
 * Hands the signing key of a keystore that OpenSSL cannot read (JKS, JCEKS) to the program, which signs the app
 * itself: -keystore FILE -storepass:env NAME [-keypass:env NAME] -exportkey ALIAS writes the private key (PKCS#8)
 * and its certificate chain as PEM to standard output, and nothing of them to any file.
 * Passwords come only from the environment.
 */
public final class JarSign
{
    public static void main(String[] args)
    {
        ToolRunner.main(args, JarSign::run);
    }

    private static void run(String[] args) throws Exception
    {
        String keystore = null;
        char[] storePassword = null;
        char[] keyPassword = null;
        boolean export = false;
        List<String> operands = new ArrayList<>();
        for (int i = 0; i < args.length; ++i) {
            String arg = args[i];
            if (arg.equals("-exportkey")) {
                export = true;
            } else if (arg.equals("-keystore")) {
                keystore = ToolRunner.valueOf(args, i++);
            } else if (ToolRunner.isPasswordOption(arg, "-storepass")) {
                storePassword = ToolRunner.passwordOption(args, i++, "-storepass");
            } else if (ToolRunner.isPasswordOption(arg, "-keypass")) {
                keyPassword = ToolRunner.passwordOption(args, i++, "-keypass");
            } else if (arg.startsWith("-") && operands.isEmpty()) {
                throw new IllegalArgumentException("Unknown option " + arg);
            } else {
                operands.add(arg);
            }
        }
        if (keystore == null || storePassword == null || !export || operands.size() != 1) {
            throw new IllegalArgumentException(
                "Usage: -keystore FILE -storepass:env NAME [-keypass:env NAME] -exportkey ALIAS");
        }
        if (keyPassword == null) {
            keyPassword = storePassword;
        }
        String alias = operands.get(0);

        KeyStore store = KeyStore.getInstance(new File(keystore), storePassword);
        if (!store.isKeyEntry(alias)) {
            throw new KeyStoreException("The keystore holds no key under the alias <" + alias + ">");
        }
        Key key = store.getKey(alias, keyPassword);
        if (!(key instanceof PrivateKey)) {
            throw new KeyStoreException("The entry <" + alias + "> holds no private key");
        }
        StringBuilder pem = new StringBuilder();
        appendPem(pem, "PRIVATE KEY", key.getEncoded());
        for (Certificate certificate : store.getCertificateChain(alias)) {
            appendPem(pem, "CERTIFICATE", certificate.getEncoded());
        }
        System.out.print(pem);
        System.out.flush();
    }

    private static void appendPem(StringBuilder pem, String label, byte[] der)
    {
        pem.append("-----BEGIN ").append(label).append("-----\n");
        pem.append(Base64.getMimeEncoder(64, new byte[] { '\n' }).encodeToString(der));
        pem.append("\n-----END ").append(label).append("-----\n");
    }
}
